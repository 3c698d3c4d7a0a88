// Arithmetic, comparison, bitwise and logical operators. Integers are signed 64-bit and wrap: the
// arithmetic is done on uint64_t, and the quotient and remainder of INT64_MIN by -1 are special-cased.
#include <cstring>

#include "script/expr_internal.h"
#include "script/expr_ops.h"

namespace {

// Finds the operands of a binary operator: left at *l, right above it. -1 (reported) when the stack
// holds fewer than two entries above the floor.
int BinaryOperands(uint32_t* l) {
  const uint32_t floor = ExprStackFloor();
  if (ExprState.depth < floor + 2) return ExprBadBytecode();
  *l = ExprState.depth - 2u;
  return 0;
}

bool IsString(uint32_t n) { return ExprState.string_slot[n] != 0; }

// A numeric-only operator: both operands must be numbers. `int_op` (int64, int64) -> int64 in integer
// context, `float_op` (double, double) -> double in double context; each may decline to change the
// left operand by returning false.
template <class IntOp, class FloatOp>
int NumericBinary(IntOp int_op, FloatOp float_op) {
  uint32_t l;
  if (BinaryOperands(&l) != 0) return -1;
  const uint32_t r = l + 1;
  if (IsString(l) || IsString(r)) return RaiseScriptError(kErrOperandType, 1);
  ExprState.depth--;
  if (ExprIntContext()) {
    int64_t v;
    if (int_op(ExprState.ints[l], ExprState.ints[r], &v)) ExprSetInt(l, v);
  } else {
    double v;
    if (float_op(ExprState.floats[l], ExprState.floats[r], &v)) ExprSetFloat(l, v);
  }
  return 0;
}

// A comparison of two numbers: 1 or 0 in the context's part.
template <class Compare>
int NumericCompare(Compare compare) {
  return NumericBinary(
      [&](int64_t a, int64_t b, int64_t* v) {
        *v = compare(a, b) ? 1 : 0;
        return true;
      },
      [&](double a, double b, double* v) {
        *v = compare(a, b) ? 1.0 : 0.0;
        return true;
      });
}

int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }
uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }

// Equality of two numbers or two strings; a string against a number is an operand error.
int Equality(bool want_equal) {
  uint32_t l;
  if (BinaryOperands(&l) != 0) return -1;
  const uint32_t r = l + 1;
  const bool ls = IsString(l);
  const bool rs = IsString(r);
  if (ls != rs) return RaiseScriptError(kErrOperandType, 1);
  ExprState.depth--;
  bool equal;
  if (ls) {
    // Byte-wise up to the NUL, whatever the context; the result is an integer.
    equal = std::strcmp(ExprEntryText(l), ExprEntryText(r)) == 0;
    ExprSetInt(l, equal == want_equal ? 1 : 0);
    return 0;
  }
  if (ExprIntContext()) {
    equal = ExprState.ints[l] == ExprState.ints[r];
    ExprSetInt(l, equal == want_equal ? 1 : 0);
  } else {
    equal = ExprState.floats[l] == ExprState.floats[r];
    ExprSetFloat(l, equal == want_equal ? 1.0 : 0.0);
  }
  return 0;
}

}  // namespace

int ExprOpAdd() {
  uint32_t l;
  if (BinaryOperands(&l) != 0) return -1;
  const uint32_t r = l + 1;
  const bool ls = IsString(l);
  const bool rs = IsString(r);
  if (ls != rs) return RaiseScriptError(kErrOperandType, 1);
  if (!ls) {
    return NumericBinary(
        [](int64_t a, int64_t b, int64_t* v) {
          *v = Wrap(U(a) + U(b));
          return true;
        },
        [](double a, double b, double* v) {
          *v = a + b;
          return true;
        });
  }
  // Concatenation into the left entry's own buffer, bounded to the buffer at a character boundary.
  ExprState.depth--;
  char* left = ExprEntryText(l);
  const char* right = ExprEntryText(r);
  const uint32_t left_length = static_cast<uint32_t>(strnlen(left, kExprStringSize - 1));
  const uint32_t right_length = static_cast<uint32_t>(strnlen(right, kExprStringSize - 1));
  const uint32_t take = SjisFitLength(right, right_length, kExprStringSize - 1 - left_length);
  std::memcpy(left + left_length, right, take);
  left[left_length + take] = '\0';
  return 0;
}

int ExprOpSub() {
  return NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = Wrap(U(a) - U(b));
        return true;
      },
      [](double a, double b, double* v) {
        *v = a - b;
        return true;
      });
}

int ExprOpMul() {
  return NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = Wrap(U(a) * U(b));
        return true;
      },
      [](double a, double b, double* v) {
        *v = a * b;
        return true;
      });
}

int ExprOpDiv() {
  return NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        if (b == 0) {
          *v = 0;
        } else if (b == -1) {
          *v = Wrap(0 - U(a));  // INT64_MIN / -1 is INT64_MIN
        } else {
          *v = a / b;
        }
        return true;
      },
      [](double a, double b, double* v) {
        *v = b == 0.0 ? 0.0 : a / b;
        return true;
      });
}

int ExprOpMod() {
  return NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = (b == 0 || b == -1) ? 0 : a % b;
        return true;
      },
      [](double, double, double*) { return false; });
}

int ExprOpBitAnd() {
  return NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = a & b;
        return true;
      },
      [](double, double, double*) { return false; });
}

int ExprOpBitOr() {
  return NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = a | b;
        return true;
      },
      [](double, double, double*) { return false; });
}

int ExprOpBitXor() {
  return NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = a ^ b;
        return true;
      },
      [](double, double, double*) { return false; });
}

int ExprOpLogicalAnd() {
  return NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = (a != 0 && b != 0) ? 1 : 0;
        return true;
      },
      [](double a, double b, double* v) {
        *v = (a != 0.0 && b != 0.0) ? 1.0 : 0.0;
        return true;
      });
}

int ExprOpLogicalOr() {
  return NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = (a != 0 || b != 0) ? 1 : 0;
        return true;
      },
      [](double a, double b, double* v) {
        *v = (a != 0.0 || b != 0.0) ? 1.0 : 0.0;
        return true;
      });
}

int ExprOpLess() {
  return NumericCompare([](auto a, auto b) { return a < b; });
}
int ExprOpGreater() {
  return NumericCompare([](auto a, auto b) { return a > b; });
}
int ExprOpLessEqual() {
  return NumericCompare([](auto a, auto b) { return a <= b; });
}
int ExprOpGreaterEqual() {
  return NumericCompare([](auto a, auto b) { return a >= b; });
}

int ExprOpEqual() { return Equality(true); }
int ExprOpNotEqual() { return Equality(false); }

int ExprOpNegate() {
  if (ExprState.depth < ExprStackFloor() + 1) return ExprBadBytecode();
  const uint32_t n = ExprState.depth - 1u;
  if (IsString(n)) return RaiseScriptError(kErrOperandType, 1);
  if (ExprIntContext()) {
    ExprSetInt(n, Wrap(0 - U(ExprState.ints[n])));
  } else {
    ExprSetFloat(n, -ExprState.floats[n]);
  }
  return 0;
}
