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
// The table as InitVarAssignOpTable fills it.
extern const std::array<VarAssignOp, kVarAssignOpCount> StandardVarAssignOps;
// Integer operator `op` (0..8) applied to element x in place exactly as its table entry would; false
// (nothing done) when the table holds another handler for it.
inline bool ApplyStandardIntAssignOp(uint8_t op, int64_t* x, int64_t v) {
  if (op >= kAssignOpCount || VarAssignOpTable[op] != StandardVarAssignOps[op]) return false;
  int64_t r;
  if (ApplyIntAssignOp(op, *x, v, &r)) *x = r;
  return true;
}

// Record 1: the target and, in its operator byte, the operator; record 2: the value. 0, or -1 after
// an error.
int CmdAssign();
// Frees the command's two work buffers (tests).
void ResetAssign();
