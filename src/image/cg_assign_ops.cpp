/*
 * Runs ApplyAssignOp first and then bounds the result as the operator requires, so a setting
 * changed by a script stays in range.
 */
#include "image/cg_assign_ops.h"

#include <algorithm>

int64_t ApplyAssignOpClamped(uint8_t op, int64_t old_value, int64_t operand, int64_t minimum, int64_t maximum) {
  const int64_t v = ApplyAssignOp(op, old_value, operand);
  switch (op) {
    // Old value 250 plus 10 with maximum 255 gives 255.
    case kAssignAdd: return std::min(v, maximum);
    case kAssignSub: return std::max(v, minimum);
    case kAssignMul: return std::clamp(v, minimum, maximum);
    // A zero divisor returns the old value without bounding it.
    case kAssignDiv: return operand == 0 ? old_value : std::clamp(v, minimum, maximum);
    default: return v;
  }
}

int64_t ApplyAssignOpMin(uint8_t op, int64_t old_value, int64_t operand, int64_t minimum) {
  const int64_t v = ApplyAssignOp(op, old_value, operand);
  switch (op) {
    case kAssignSub:
    case kAssignMul: return std::max(v, minimum);
    case kAssignDiv: return operand == 0 ? old_value : std::max(v, minimum);
    default: return v;
  }
}
