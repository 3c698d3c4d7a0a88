// The assignment-operator byte of an argument record and the integer arithmetic behind it, shared by
// the assignment command's elements and by numeric command settings (array sizes, CG attributes).
#pragma once
#include <cstdint>

#include "script/expr/expr_int_ops.h"

enum AssignOp : uint8_t {
  kAssignSet = 0,
  kAssignAdd = 1,
  kAssignSub = 2,
  kAssignMul = 3,
  kAssignDiv = 4,
  kAssignMod = 5,
  kAssignAnd = 6,
  kAssignOr = 7,
  kAssignXor = 8,
};
constexpr int kAssignOpCount = 9;

// `x op v` on signed 64-bit integers into *out; false when x is to stay as it is (/= and %= by 0, an
// unknown operator). "+=", "-=" and "*=" wrap; INT64_MIN /= -1 wraps to itself instead of trapping.
inline bool ApplyIntAssignOp(uint8_t op, int64_t x, int64_t v, int64_t* out) {
  switch (op) {
    case kAssignSet: *out = v; return true;
    case kAssignAdd: *out = expr_int::Add(x, v); return true;
    case kAssignSub: *out = expr_int::Sub(x, v); return true;
    case kAssignMul: *out = expr_int::Mul(x, v); return true;
    case kAssignDiv:
      if (v == 0) return false;
      *out = expr_int::Div(x, v);
      return true;
    case kAssignMod:
      if (v == 0) return false;
      *out = expr_int::Mod(x, v);
      return true;
    case kAssignAnd: *out = x & v; return true;
    case kAssignOr: *out = x | v; return true;
    case kAssignXor: *out = x ^ v; return true;
    default: return false;
  }
}

// A numeric command setting given with an operator: "=", "+=", "-=", "*=" and "/=" as above (by 0 the
// old value); any other operator leaves the old value.
inline int64_t ApplyAssignOp(uint8_t op, int64_t old_value, int64_t operand) {
  int64_t result;
  return op <= kAssignDiv && ApplyIntAssignOp(op, old_value, operand, &result) ? result : old_value;
}
