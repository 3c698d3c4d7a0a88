// The evaluator's run loop: the instructions of an expression in order, through the opcode table.
#include <cstring>

#include "script/expr/expr_eval.h"
#include "script/expr/expr_internal.h"
#include "script/expr/expr_ops.h"

namespace {

// Runs one instruction through the opcode table. The frequent handlers are executed inline when the
// table holds them; anything else (the denied variable opcodes included) is called through it.
inline int ExprDispatch(uint8_t op) {
  const ExprOpHandler h = ExprOpTable[op];
  // clang-format off
  switch (op) {
    case 0x42: if (h == ExprOpPushI8) return ExprOpPushI8(); break;
    case 0x57: if (h == ExprOpPushI16) return ExprOpPushI16(); break;
    case 0x49: if (h == ExprOpPushI32) return ExprOpPushI32(); break;
    case 0x4C: if (h == ExprOpPushI64) return ExprOpPushI64(); break;
    case 0x48: if (h == ExprOpPushVar) return ExprOpPushVar(); break;
    case 0x76: if (h == ExprOpVarRef) return ExprOpVarRef(); break;
    case 0x2B: if (h == ExprOpAdd) return ExprOpAdd(); break;
    case 0x2D: if (h == ExprOpSub) return ExprOpSub(); break;
    case 0x2A: if (h == ExprOpMul) return ExprOpMul(); break;
    case 0x2F: if (h == ExprOpDiv) return ExprOpDiv(); break;
    case 0x25: if (h == ExprOpMod) return ExprOpMod(); break;
    case 0x3D: if (h == ExprOpEqual) return ExprOpEqual(); break;
    case 0x21: if (h == ExprOpNotEqual) return ExprOpNotEqual(); break;
    case 0x3C: if (h == ExprOpLess) return ExprOpLess(); break;
    case 0x3E: if (h == ExprOpGreater) return ExprOpGreater(); break;
    case 0x53: if (h == ExprOpLessEqual) return ExprOpLessEqual(); break;
    case 0x5A: if (h == ExprOpGreaterEqual) return ExprOpGreaterEqual(); break;
    case 0x26: if (h == ExprOpLogicalAnd) return ExprOpLogicalAnd(); break;
    case 0x7C: if (h == ExprOpLogicalOr) return ExprOpLogicalOr(); break;
    case 0x41: if (h == ExprOpBitAnd) return ExprOpBitAnd(); break;
    case 0x4F: if (h == ExprOpBitOr) return ExprOpBitOr(); break;
    case 0x5E: if (h == ExprOpBitXor) return ExprOpBitXor(); break;
    case 0x52: if (h == ExprOpNegate) return ExprOpNegate(); break;
    default: break;
  }
  // clang-format on
  return h();
}

// The instructions of an expression in order: 0, or -1 when a handler failed.
__attribute__((noinline)) int ExprRunLoop(const uint8_t* code, uint32_t length) {
  uint32_t pos = 0;
  while (pos < length) {
    if (length - pos < 3) return ExprBadBytecode() != 0 ? -1 : 0;
    const uint8_t* ins = code + pos;
    const uint32_t operand_length = static_cast<uint32_t>(ins[1]) | (static_cast<uint32_t>(ins[2]) << 8);
    if (operand_length > length - pos - 3) return ExprBadBytecode() != 0 ? -1 : 0;
    ExprState.current_instruction = ins;
    pos += operand_length + 3;
    if (ExprDispatch(ins[0]) != 0) return -1;
  }
  return 0;
}

}  // namespace

int ExprRun(const uint8_t* code, uint32_t length) {
  ExprStateRecord& s = ExprState;
  if (ExprPendingResult.set != 0) {
    ExprSetInt(0, ExprPendingResult.value);
    ExprPendingResult.set = 0;
  }
  s.next_string_slot = 1;
  s.depth = 0;
  s.subscript_depth = 0;
  s.index_count = 0;
  s.index_list[0] = 0;
  s.string_slot[0] = 0;
  s.result_length = 0;
  ExprLastRef.is_ref = 0;

  const int result = ExprRunLoop(code, length);

  // The caller receives what entry 0 holds, after a failure too.
  if ((s.mode == kExprModeString || s.mode == kExprModeStringFloat) && s.result_buffer != nullptr &&
      s.string_slot[0] != 0) {
    const char* text = s.strings[s.string_slot[0]];
    const size_t n = strnlen(text, kExprStringSize - 1);
    std::memcpy(s.result_buffer, text, n);
    s.result_buffer[n] = '\0';
    s.result_length = static_cast<uint32_t>(n);
  }
  ExprLastRunResult = static_cast<int8_t>(result);
  return result;
}
