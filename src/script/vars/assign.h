// The assignment command (command table slot 39) and the element operators behind it.
#pragma once
#include <array>
#include <cstdint>

#include "script/vars/assign_op.h"

// Element operators: 0..8 on integer elements (the value is an int64_t), 9..17 the same operators on
// double elements. An element outside the variable is left alone.
union VarAssignValue {
  int64_t i;
  double f;
};
using VarAssignOp = void (*)(uint32_t var_id, int64_t element, VarAssignValue value);
constexpr int kVarAssignOpCount = 18;
extern std::array<VarAssignOp, kVarAssignOpCount> VarAssignOpTable;
// Fills VarAssignOpTable (it is also filled from the start).
void InitVarAssignOpTable();

// Record 1: the target and, in its operator byte, the operator; record 2: the value. 0, or -1 after
// an error.
int CmdAssign();
// Frees the command's two work buffers (tests).
void ResetAssign();
