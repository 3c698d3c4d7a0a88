// The opcode handlers that nearly every expression uses: integer literals, variable reads and
// references, and the numeric operators. They are inline so that the run loop can execute them
// without a call when the opcode table holds them; the table points at the same functions.
// Not for use outside the evaluator.
#pragma once
#include <cstdint>

#include "script/expr/expr_int_ops.h"
#include "script/expr/expr_internal.h"
#include "script/vars/variables.h"

// The out-of-line parts: string concatenation and comparison, and the general variable readers.
int ExprConcatTop(uint32_t l);
int ExprStringEquality(uint32_t l, bool want_equal);

namespace expr_inline {

inline bool IsString(uint32_t n) { return ExprState.string_slot[n] != 0; }

// Left operand index of a binary operator, or -1 (reported) when the stack holds fewer than two
// entries above the floor.
inline int BinaryOperands(uint32_t* l) {
  const uint32_t floor = ExprStackFloor();
  if (ExprState.depth < floor + 2) return ExprBadBytecode();
  *l = ExprState.depth - 2u;
  return 0;
}

// A numeric-only operator: both operands must be numbers. `int_op` (int64, int64, int64*) in integer
// context, `float_op` (double, double, double*) in double context; each may decline to change the
// left operand by returning false.
template <class IntOp, class FloatOp>
inline int NumericBinary(IntOp int_op, FloatOp float_op) {
  uint32_t l = 0;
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
inline int NumericCompare(Compare compare) {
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

// Equality of two numbers or two strings; a string against a number is an operand error.
inline int Equality(bool want_equal) {
  uint32_t l = 0;
  if (BinaryOperands(&l) != 0) return -1;
  const uint32_t r = l + 1;
  const bool ls = IsString(l);
  if (ls != IsString(r)) return RaiseScriptError(kErrOperandType, 1);
  if (ls) return ExprStringEquality(l, want_equal);
  ExprState.depth--;
  if (ExprIntContext()) {
    const bool equal = ExprState.ints[l] == ExprState.ints[r];
    ExprSetInt(l, equal == want_equal ? 1 : 0);
  } else {
    const bool equal = ExprState.floats[l] == ExprState.floats[r];
    ExprSetFloat(l, equal == want_equal ? 1.0 : 0.0);
  }
  return 0;
}

// Reads an N-byte little-endian operand, sign-extended. -1 (reported) when the operand is shorter.
template <int N>
inline int ReadSigned(int64_t* out) {
  if (ExprOperandLength() < N) return ExprBadBytecode();
  const uint8_t* p = ExprOperand();
  uint64_t v = 0;
  for (int i = 0; i < N; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  if (N < 8 && (v >> (8 * N - 1)) != 0) v |= ~uint64_t{0} << (8 * N);
  *out = static_cast<int64_t>(v);
  return 0;
}

template <int N>
inline int PushInteger() {
  int64_t v = 0;
  if (ReadSigned<N>(&v) != 0) return -1;
  return ExprPushNumber(v, static_cast<double>(v));
}

// The variable id of a variable instruction (marker byte, u16 id). -1 (reported) when too short.
inline int OperandVarId(uint32_t* id) {
  if (ExprOperandLength() < 3) return ExprBadBytecode();
  const uint8_t* p = ExprOperand();
  *id = static_cast<uint32_t>(p[1]) | (static_cast<uint32_t>(p[2]) << 8);
  return 0;
}

inline void RecordReference(uint32_t id) {
  ExprLastRef.var_id = id;
  ExprLastRef.element = 0;
}

}  // namespace expr_inline

inline int ExprOpPushI8() { return expr_inline::PushInteger<1>(); }
inline int ExprOpPushI16() { return expr_inline::PushInteger<2>(); }
inline int ExprOpPushI32() { return expr_inline::PushInteger<4>(); }
inline int ExprOpPushI64() { return expr_inline::PushInteger<8>(); }

inline int ExprOpAdd() {
  using namespace expr_inline;
  uint32_t l = 0;
  if (BinaryOperands(&l) != 0) return -1;
  const bool ls = IsString(l);
  if (ls != IsString(l + 1)) return RaiseScriptError(kErrOperandType, 1);
  if (ls) return ExprConcatTop(l);
  return NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = expr_int::Add(a, b);
        return true;
      },
      [](double a, double b, double* v) {
        *v = a + b;
        return true;
      });
}

inline int ExprOpSub() {
  using namespace expr_inline;
  return NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = expr_int::Sub(a, b);
        return true;
      },
      [](double a, double b, double* v) {
        *v = a - b;
        return true;
      });
}

inline int ExprOpMul() {
  using namespace expr_inline;
  return NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = expr_int::Mul(a, b);
        return true;
      },
      [](double a, double b, double* v) {
        *v = a * b;
        return true;
      });
}

inline int ExprOpDiv() {
  using namespace expr_inline;
  return NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = b == 0 ? 0 : expr_int::Div(a, b);
        return true;
      },
      [](double a, double b, double* v) {
        *v = b == 0.0 ? 0.0 : a / b;
        return true;
      });
}

inline int ExprOpMod() {
  return expr_inline::NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = b == 0 ? 0 : expr_int::Mod(a, b);
        return true;
      },
      [](double, double, double*) { return false; });
}

inline int ExprOpBitAnd() {
  return expr_inline::NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = a & b;
        return true;
      },
      [](double, double, double*) { return false; });
}

inline int ExprOpBitOr() {
  return expr_inline::NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = a | b;
        return true;
      },
      [](double, double, double*) { return false; });
}

inline int ExprOpBitXor() {
  return expr_inline::NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = a ^ b;
        return true;
      },
      [](double, double, double*) { return false; });
}

inline int ExprOpLogicalAnd() {
  return expr_inline::NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = (a != 0 && b != 0) ? 1 : 0;
        return true;
      },
      [](double a, double b, double* v) {
        *v = (a != 0.0 && b != 0.0) ? 1.0 : 0.0;
        return true;
      });
}

inline int ExprOpLogicalOr() {
  return expr_inline::NumericBinary(
      [](int64_t a, int64_t b, int64_t* v) {
        *v = (a != 0 || b != 0) ? 1 : 0;
        return true;
      },
      [](double a, double b, double* v) {
        *v = (a != 0.0 || b != 0.0) ? 1.0 : 0.0;
        return true;
      });
}

inline int ExprOpLess() {
  return expr_inline::NumericCompare([](auto a, auto b) { return a < b; });
}
inline int ExprOpGreater() {
  return expr_inline::NumericCompare([](auto a, auto b) { return a > b; });
}
inline int ExprOpLessEqual() {
  return expr_inline::NumericCompare([](auto a, auto b) { return a <= b; });
}
inline int ExprOpGreaterEqual() {
  return expr_inline::NumericCompare([](auto a, auto b) { return a >= b; });
}

inline int ExprOpEqual() { return expr_inline::Equality(true); }
inline int ExprOpNotEqual() { return expr_inline::Equality(false); }

inline int ExprOpNegate() {
  using namespace expr_inline;
  if (ExprState.depth < ExprStackFloor() + 1) return ExprBadBytecode();
  const uint32_t n = ExprState.depth - 1u;
  if (IsString(n)) return RaiseScriptError(kErrOperandType, 1);
  if (ExprIntContext()) {
    ExprSetInt(n, expr_int::Neg(ExprState.ints[n]));
  } else {
    ExprSetFloat(n, -ExprState.floats[n]);
  }
  return 0;
}

// Pushes element 0 of a variable. An integer user variable is read here directly; every other
// variable goes through the general readers.
inline int ExprOpPushVar() {
  using namespace expr_inline;
  uint32_t id = 0;
  if (OperandVarId(&id) != 0) return -1;
  RecordReference(id);
  if (ExprState.declare_mode != 0 && ExprState.subscript_depth == 0) return 0;
  const VarRecord* rec = GetVarRecord(id);
  if (rec == nullptr) return RaiseScriptError(kErrNoSuchVariable, 1);
  if (ExprState.depth >= kExprStackSize) return ExprBadBytecode();
  const uint16_t n = ExprState.depth;
  if (ExprIntContext()) {
    if (id >= kFirstUserVarId && rec->type == kVarTypeInt && rec->element_count > 0 && rec->ints != nullptr) {
      ExprSetInt(n, rec->ints[0]);
    } else if (ReadVariableAsInt(id, 0, n) != 0) {
      return -1;
    }
  } else if (ReadVariableAsFloat(id, 0, n) != 0) {
    return -1;
  }
  ExprState.depth = static_cast<uint16_t>(n + 1);
  return 0;
}

inline int ExprOpVarRef() {
  using namespace expr_inline;
  uint32_t id = 0;
  if (OperandVarId(&id) != 0) return -1;
  RecordReference(id);
  if (GetVarRecord(id) == nullptr) return RaiseScriptError(kErrNoSuchVariable, 1);
  ExprLastRef.is_ref = 1;
  return ExprPushNumber(0, 0.0);
}
