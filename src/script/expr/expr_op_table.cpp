// ExprOpTable: the handler of every opcode byte.
#include <array>

#include "script/expr/expr_eval.h"
#include "script/expr/expr_internal.h"
#include "script/expr/expr_ops.h"
#include "script/vm/command_table.h"

int ExprOpInvalid() { return ExprBadBytecode(); }

namespace {

// Every entry starts as ExprOpInvalid, so a byte left unassigned below fails with a bytecode error
// rather than calling a null pointer. Denying variables changes just 0x48, 0x56 and 0x76.
constexpr std::array<ExprOpHandler, 256> BuildExprOpTable(bool allow_variables) {
  std::array<ExprOpHandler, 256> t{};
  for (ExprOpHandler& h : t) h = ExprOpInvalid;
  t[0x21] = ExprOpNotEqual;
  t[0x25] = ExprOpMod;
  t[0x26] = ExprOpLogicalAnd;
  t[0x29] = ExprOpSubscriptEnd;
  t[0x2A] = ExprOpMul;
  t[0x2B] = ExprOpAdd;
  t[0x2C] = CommandNoEffect;
  t[0x2D] = ExprOpSub;
  t[0x2F] = ExprOpDiv;
  t[0x3C] = ExprOpLess;
  t[0x3D] = ExprOpEqual;
  t[0x3E] = ExprOpGreater;
  t[0x41] = ExprOpBitAnd;
  t[0x42] = ExprOpPushI8;
  t[0x46] = ExprOpPushF64;
  t[0x48] = allow_variables ? ExprOpPushVar : ExprOpDenied;
  t[0x49] = ExprOpPushI32;
  t[0x4C] = ExprOpPushI64;
  t[0x4D] = ExprOpString;
  t[0x4F] = ExprOpBitOr;
  t[0x52] = ExprOpNegate;
  t[0x53] = ExprOpLessEqual;
  t[0x56] = allow_variables ? ExprOpArrayBegin : ExprOpDenied;
  t[0x57] = ExprOpPushI16;
  t[0x5A] = ExprOpGreaterEqual;
  t[0x5E] = ExprOpBitXor;
  t[0x69] = ExprOpToNumber;
  t[0x73] = ExprOpToString;
  t[0x76] = allow_variables ? ExprOpVarRef : ExprOpDenied;
  t[0x7C] = ExprOpLogicalOr;
  return t;
}

}  // namespace

std::array<ExprOpHandler, 256> ExprOpTable = BuildExprOpTable(true);
uint32_t ExprOpTableGeneration = 1;

void InitExprOpTable(uint8_t allow_variables) {
  // Replacing the entries is enough to deny variables: ExprDispatch compares an entry with its
  // inline handler before bypassing the call, so ExprOpDenied at 0x48 is still reached.
  ExprOpTable = BuildExprOpTable(allow_variables != 0);
  // The counter skips 0 when it wraps: after 0xFFFFFFFF it becomes 1, so 0 is never a table's
  // generation.
  if (++ExprOpTableGeneration == 0) ExprOpTableGeneration = 1;
}
