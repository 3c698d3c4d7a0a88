// Assignment operators on numeric command settings. A setting given with "+=", "-=", "*=" or "/="
// combines with its old value; the command then keeps the result within the setting's range.
// Operator bytes: 0 "=", 1 "+=", 2 "-=", 3 "*=", 4 "/="; any other operator leaves the old value.
// Arithmetic is signed 64-bit and wraps.
#pragma once
#include <cstdint>

#include "script/vars/assign_op.h"

// As ApplyAssignOp, then "+=" lowered to `maximum`, "-=" raised to `minimum`, "*=" and "/=" kept
// within both. "=" is left to the argument's own range check.
int64_t ApplyAssignOpClamped(uint8_t op, int64_t old_value, int64_t operand, int64_t minimum, int64_t maximum);
// For order keys: as ApplyAssignOp, with "-=", "*=" and "/=" raised to `minimum`; "=" and "+=" as
// they come.
int64_t ApplyAssignOpMin(uint8_t op, int64_t old_value, int64_t operand, int64_t minimum);
