#include "script/data/sjis_case.h"

#include "script/data/named_file.h"
#include "script/object_tree.h"

namespace {
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool IsLead(char c) { return LeadByteTable[static_cast<uint8_t>(c)] != 0; }
}  // namespace

void ToLowerSjis(char* text) {
  for (char* p = text; *p; ++p) {
    if (IsLead(*p)) {
      // A lead byte right before the terminator has no second byte to step over.
      if (p[1] == 0) break;
      ++p;
      continue;
    }
    *p = LowerAscii(*p);
  }
}

std::string LowerSjis(const char* text, size_t length) {
  std::string out(text, length);
  for (size_t i = 0; i < out.size(); ++i) {
    if (IsLead(out[i])) {
      ++i;
      continue;
    }
    out[i] = LowerAscii(out[i]);
  }
  return out;
}

bool SjisEqualNoCase(const char* a, size_t a_length, const char* b, size_t b_length) {
  if (a_length != b_length) return false;
  for (size_t i = 0; i < a_length; ++i) {
    if (IsLead(a[i])) {
      // A byte of 0x80 or above equals only itself, so both names have a lead byte here.
      if (a[i] != b[i]) return false;
      if (++i < a_length && a[i] != b[i]) return false;
      continue;
    }
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}
