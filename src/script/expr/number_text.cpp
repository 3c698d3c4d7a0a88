/*
 * Turns text into an integer or a double by its form: a 0x prefix selects hexadecimal, a '.'
 * anywhere selects a double, and other accepted text is read as a decimal integer.
 */
#include "script/expr/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The longest leading decimal number of a text made of 0-9, '.' and '-' (none gives 0); a value
// beyond the double range is an infinity, or 0 when its integer digits are all 0.
double LeadingDouble(const char* text) {
  double v = 0.0;
  const std::from_chars_result r = std::from_chars(text, text + std::strlen(text), v, std::chars_format::fixed);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars reports overflow and underflow with the same code and leaves v unchanged, so a
    // nonzero integer digit is what tells a huge value from a tiny one.
    bool big = false;
    for (const char* p = text + (*text == '-' ? 1 : 0); *p >= '0' && *p <= '9'; ++p) big |= *p != '0';
    const double magnitude = big ? HUGE_VAL : 0.0;
    return *text == '-' ? -magnitude : magnitude;
  }
  return r.ec == std::errc() ? v : 0.0;
}

}  // namespace

int ParseNumberText(const char* text, int64_t* i, double* f) {
  if (text[0] == '0' && text[1] == 'x') {
    uint64_t v = 0;
    int digits = 0;
    // Stops at the first non-hexadecimal character and ignores the rest: "0x1Fz" gives 31. Leading
    // zeros count towards the 16 digits.
    for (const char* p = text + 2; HexDigit(*p) >= 0; ++p) {
      if (++digits > 16) return -1;
      v = (v << 4) | static_cast<uint64_t>(HexDigit(*p));
    }
    if (digits == 0) return -1;
    *i = static_cast<int64_t>(v);
    return 0;
  }
  bool point = false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '.') {
      point = true;
    } else if (!((*p >= '0' && *p <= '9') || *p == '-')) {
      return -2;
    }
  }
  if (point) {
    *f = LeadingDouble(text);
    return 1;
  }
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  uint64_t v = 0;
  // A later minus ends the number, so "12-3" gives 12; an empty text or a lone "-" gives 0.
  for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<uint64_t>(*p - '0');
  *i = static_cast<int64_t>(negative ? 0 - v : v);
  return 0;
}
