// Conversions between text and numbers (0x69 to number, 0x73 to string), without the locale.
#include <charconv>

#include "script/expr/expr_internal.h"
#include "script/expr/expr_ops.h"
#include "script/expr/number_text.h"

int ExprOpToNumber() {
  if (ExprState.depth < ExprStackFloor() + 1) return ExprBadBytecode();
  const uint32_t n = ExprState.depth - 1u;
  if (ExprState.string_slot[n] == 0) return RaiseScriptError(kErrOperandType, 1);
  const char* text = ExprEntryText(n);

  int64_t i = 0;
  double f = 0.0;
  switch (ParseNumberText(text, &i, &f)) {
    case 0: ExprSetByContext(n, i, static_cast<double>(i)); return 0;
    case 1: ExprSetByContext(n, DoubleToInt64(f), f); return 0;
    case -1: return -1;  // fails without a message
    default: return RaiseScriptError(kErrNotANumber, 1);
  }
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
  const std::to_chars_result r = int_context
                                     ? std::to_chars(out, out + kExprStringSize - 1, i)
                                     : std::to_chars(out, out + kExprStringSize - 1, f, std::chars_format::fixed, 6);
  *r.ptr = '\0';
  return 0;
}
