#include "image/cg_assign_ops.h"

#include <algorithm>

namespace {

enum : uint8_t { kOpSet = 0, kOpAdd = 1, kOpSub = 2, kOpMul = 3, kOpDiv = 4 };

uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }

}  // namespace

int64_t ApplyAssignOp(uint8_t op, int64_t old_value, int64_t operand) {
  switch (op) {
    case kOpSet:
      return operand;
    case kOpAdd:
      return static_cast<int64_t>(U(old_value) + U(operand));
    case kOpSub:
      return static_cast<int64_t>(U(old_value) - U(operand));
    case kOpMul:
      return static_cast<int64_t>(U(old_value) * U(operand));
    case kOpDiv:
      if (operand == 0) return old_value;
      // INT64_MIN / -1 traps on x86; its wrapped quotient is INT64_MIN itself.
      if (operand == -1) return static_cast<int64_t>(0 - U(old_value));
      return old_value / operand;
    default:
      return old_value;
  }
}

int64_t ApplyAssignOpClamped(uint8_t op, int64_t old_value, int64_t operand, int64_t minimum, int64_t maximum) {
  const int64_t v = ApplyAssignOp(op, old_value, operand);
  switch (op) {
    case kOpAdd:
      return std::min(v, maximum);
    case kOpSub:
      return std::max(v, minimum);
    case kOpMul:
      return std::clamp(v, minimum, maximum);
    case kOpDiv:
      return operand == 0 ? old_value : std::clamp(v, minimum, maximum);
    default:
      return v;
  }
}

int64_t ApplyAssignOpMin(uint8_t op, int64_t old_value, int64_t operand, int64_t minimum) {
  const int64_t v = ApplyAssignOp(op, old_value, operand);
  switch (op) {
    case kOpSub:
    case kOpMul:
      return std::max(v, minimum);
    case kOpDiv:
      return operand == 0 ? old_value : std::max(v, minimum);
    default:
      return v;
  }
}
