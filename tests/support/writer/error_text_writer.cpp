/*
 * Serialises error codes and their texts into one byte vector, keeping the entries in the order
 * given.
 */
#include "support/writer/error_text_writer.h"

#include "support/writer/bytes.h"

namespace kxw {

std::vector<uint8_t> ErrorTextFile(const std::vector<ErrorTextEntry>& entries, int64_t declared_count) {
  std::vector<uint8_t> out(8, 0);
  // A non-negative declared_count is written as it is, even when it disagrees with the entries
  // that follow.
  PutU32(&out, static_cast<uint32_t>(declared_count < 0 ? static_cast<int64_t>(entries.size()) : declared_count));
  PutU32(&out, 0);
  for (const ErrorTextEntry& e : entries) {
    PutU32(&out, static_cast<uint32_t>(e.code));
    out.insert(out.end(), e.text.begin(), e.text.end());
    out.push_back(0);
  }
  return out;
}

}  // namespace kxw
