// Literal pushes of doubles and strings (the integer pushes are inline in expr_ops_inline.h).
#include <cstring>

#include "script/expr/expr_internal.h"
#include "script/expr/expr_ops.h"
#include "script/object_tree.h"

int ExprOpPushF64() {
  int64_t bits = 0;
  if (expr_inline::ReadSigned<8>(&bits) != 0) return -1;
  double f;
  std::memcpy(&f, &bits, sizeof f);
  return ExprPushNumber(DoubleToInt64(f), f);
}

// Operand: a delimiter byte, the text, the delimiter again. Escapes: \\ \n \t; any other escaped byte
// stands for itself; a two-byte character is copied whole so that its second byte is never read as a
// backslash or the delimiter. A literal that runs to the end of its operand ends there.
int ExprOpString() {
  const uint32_t length = ExprOperandLength();
  if (length < 1) return ExprBadBytecode();
  if (ExprState.depth >= kExprStackSize) return ExprBadBytecode();
  const uint8_t* p = ExprOperand();
  const uint8_t delimiter = p[0];
  char* out = ExprTakeStringSlot(ExprState.depth);
  if (out == nullptr) return -1;
  uint32_t n = 0;
  constexpr uint32_t kLimit = kExprStringSize - 1;
  uint32_t i = 1;
  while (i < length && p[i] != delimiter) {
    const uint8_t c = p[i];
    if (LeadByteTable[c]) {
      if (i + 1 >= length) break;  // a lone lead byte at the end of the operand
      if (n + 2 > kLimit) break;
      out[n++] = static_cast<char>(c);
      out[n++] = static_cast<char>(p[i + 1]);
      i += 2;
      continue;
    }
    uint8_t byte = c;
    if (c == '\\') {
      if (i + 1 >= length || p[i + 1] == delimiter) {
        ++i;  // the backslash is dropped; the delimiter (if any) ends the literal
        continue;
      }
      const uint8_t next = p[i + 1];
      byte = next == 'n' ? '\n' : next == 't' ? '\t' : next;
      i += 2;
    } else {
      ++i;
    }
    if (n + 1 > kLimit) break;
    out[n++] = static_cast<char>(byte);
  }
  out[n] = '\0';
  ExprState.depth++;
  return 0;
}
