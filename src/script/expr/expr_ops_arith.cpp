// The string halves of the operators: concatenation (0x2B) and comparison (0x3D, 0x21). The numeric
// operators are inline in expr_ops_inline.h.
#include <cstring>

#include "script/expr/expr_internal.h"
#include "script/expr/expr_ops.h"

// Concatenation into the left entry's own buffer, bounded to the buffer at a character boundary.
int ExprConcatTop(uint32_t l) {
  ExprState.depth--;
  char* left = ExprEntryText(l);
  const char* right = ExprEntryText(l + 1);
  const uint32_t left_length = static_cast<uint32_t>(strnlen(left, kExprStringSize - 1));
  const uint32_t right_length = static_cast<uint32_t>(strnlen(right, kExprStringSize - 1));
  const uint32_t take = SjisFitLength(right, right_length, kExprStringSize - 1 - left_length);
  std::memcpy(left + left_length, right, take);
  left[left_length + take] = '\0';
  return 0;
}

// Byte-wise up to the NUL, whatever the context; the result is an integer.
int ExprStringEquality(uint32_t l, bool want_equal) {
  ExprState.depth--;
  const bool equal = std::strcmp(ExprEntryText(l), ExprEntryText(l + 1)) == 0;
  ExprSetInt(l, equal == want_equal ? 1 : 0);
  return 0;
}
