// Writes the error-text file image (chbin\kxe.kxb).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kxw {

struct ErrorTextEntry {
  int32_t code;
  std::string text;  // Shift-JIS bytes
};

// The file image: 8 unused bytes, the record count, 4 unused bytes, then code + NUL-terminated text.
// `declared_count` < 0 writes the true count.
std::vector<uint8_t> ErrorTextFile(const std::vector<ErrorTextEntry>& entries, int64_t declared_count = -1);

}  // namespace kxw
