// Conversions between text and numbers (0x69 to number, 0x73 to string), without the locale.
#include <charconv>
#include <cmath>
#include <cstring>

#include "script/expr/expr_internal.h"
#include "script/expr/expr_ops.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The leading decimal integer of `text`: an optional minus and digits, wrapping in 64 bits.
int64_t LeadingInteger(const char* text) {
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  uint64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<uint64_t>(*p - '0');
  return static_cast<int64_t>(negative ? 0 - v : v);
}

// The leading decimal number of `text` as a double (the longest prefix that reads as one; none
// gives 0). The text holds only digits, '.' and '-', so a value out of range is an overflow unless
// every digit before the point is 0, which makes it an underflow.
double LeadingDouble(const char* text) {
  const char* end = text + std::strlen(text);
  double v = 0.0;
  const std::from_chars_result r = std::from_chars(text, end, v, std::chars_format::fixed);
  if (r.ec == std::errc::result_out_of_range) {
    const char* p = text + (*text == '-' ? 1 : 0);
    bool big = false;
    for (; *p >= '0' && *p <= '9'; ++p) big |= *p != '0';
    const double magnitude = big ? HUGE_VAL : 0.0;
    return *text == '-' ? -magnitude : magnitude;
  }
  if (r.ec != std::errc()) return 0.0;
  return v;
}

}  // namespace

int ExprOpToNumber() {
  if (ExprState.depth < ExprStackFloor() + 1) return ExprBadBytecode();
  const uint32_t n = ExprState.depth - 1u;
  if (ExprState.string_slot[n] == 0) return RaiseScriptError(kErrOperandType, 1);
  const char* text = ExprEntryText(n);

  if (text[0] == '0' && text[1] == 'x') {
    uint64_t v = 0;
    int digits = 0;
    for (const char* p = text + 2; HexValue(*p) >= 0; ++p) {
      if (++digits > 16) return -1;  // fails without a message
      v = (v << 4) | static_cast<uint64_t>(HexValue(*p));
    }
    if (digits == 0) return -1;
    const int64_t i = static_cast<int64_t>(v);
    ExprSetByContext(n, i, static_cast<double>(i));
    return 0;
  }

  bool has_point = false;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    if (c == '.') {
      has_point = true;
    } else if (!((c >= '0' && c <= '9') || c == '-')) {
      return RaiseScriptError(kErrNotANumber, 1);
    }
  }
  if (has_point) {
    const double f = LeadingDouble(text);
    ExprSetByContext(n, DoubleToInt64(f), f);
  } else {
    const int64_t i = LeadingInteger(text);
    ExprSetByContext(n, i, static_cast<double>(i));
  }
  return 0;
}

int ExprOpToString() {
  if (ExprState.depth < ExprStackFloor() + 1) return ExprBadBytecode();
  const uint32_t n = ExprState.depth - 1u;
  // A string entry is converted by its numeric parts, which are 0.
  const int64_t i = ExprState.ints[n];
  const double f = ExprState.floats[n];
  const bool int_context = ExprIntContext();
  char* out = ExprTakeStringSlot(n);
  if (out == nullptr) return -1;
  // "%f" of the largest double is 316 characters: the buffer always has room.
  const std::to_chars_result r = int_context ? std::to_chars(out, out + kExprStringSize - 1, i)
                                             : std::to_chars(out, out + kExprStringSize - 1, f,
                                                             std::chars_format::fixed, 6);
  *r.ptr = '\0';
  return 0;
}
