// The evaluator's run loop: the instructions of an expression in order, through the opcode table.
#include <cstring>

#include "script/expr/expr_eval.h"
#include "script/expr/expr_internal.h"
#include "script/expr/expr_ops.h"
#include "script/vars/variables.h"

namespace {

// Runs one instruction through the opcode table. The frequent handlers are executed inline when the
// table holds them; anything else (the denied variable opcodes included) is called through it.
inline int ExprDispatch(uint8_t op) {
  const ExprOpHandler h = ExprOpTable[op];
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
  return h();
}

// One binary operator on two numbers in integer context, with the stack depth `d` held by the caller.
// False (nothing changed) when an operand is missing or a string: the general handler then reports.
template <class Op>
inline bool IntBinary(uint32_t& d, Op op) {
  ExprStateRecord& s = ExprState;
  if (d < 2 || s.string_slot[d - 2] != 0 || s.string_slot[d - 1] != 0) return false;
  const uint32_t l = d - 2;
  const int64_t v = op(s.ints[l], s.ints[l + 1]);
  s.ints[l] = v;
  s.floats[l] = static_cast<double>(v);
  s.string_slot[l] = 0;
  d = l + 1;
  return true;
}

inline bool IntPush(uint32_t& d, int64_t v) {
  if (d >= kExprStackSize) return false;
  ExprState.ints[d] = v;
  ExprState.floats[d] = static_cast<double>(v);
  ExprState.string_slot[d] = 0;
  ++d;
  return true;
}

template <int N>
inline int64_t OperandSigned(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < N; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  if (N < 8 && (v >> (8 * N - 1)) != 0) v |= ~uint64_t{0} << (8 * N);
  return static_cast<int64_t>(v);
}

inline uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }

// Integer arithmetic outside subscripts, the common case, with the stack depth in a register: the
// literal pushes, integer user variables and the numeric operators run here when the opcode table
// holds their standard handlers; they give exactly what those handlers give. Anything else (and
// every error) goes through ExprDispatch. True when the instruction was executed here.
inline bool IntFastStep(const uint8_t* ins, uint32_t operand_length, uint32_t& d) {
  const uint8_t op = ins[0];
  const ExprOpHandler h = ExprOpTable[op];
  const uint8_t* p = ins + 3;
  switch (op) {
    case 0x42: return h == ExprOpPushI8 && operand_length >= 1 && IntPush(d, OperandSigned<1>(p));
    case 0x57: return h == ExprOpPushI16 && operand_length >= 2 && IntPush(d, OperandSigned<2>(p));
    case 0x49: return h == ExprOpPushI32 && operand_length >= 4 && IntPush(d, OperandSigned<4>(p));
    case 0x4C: return h == ExprOpPushI64 && operand_length >= 8 && IntPush(d, OperandSigned<8>(p));
    case 0x48: {
      if (h != ExprOpPushVar || operand_length < 3 || ExprState.declare_mode != 0 || d >= kExprStackSize) return false;
      const uint32_t id = static_cast<uint32_t>(p[1]) | (static_cast<uint32_t>(p[2]) << 8);
      const VarRecord* rec = GetVarRecord(id);
      if (id < kFirstUserVarId || rec == nullptr || rec->type != kVarTypeInt || rec->element_count <= 0 ||
          rec->ints == nullptr) {
        return false;
      }
      ExprLastRef.var_id = id;
      ExprLastRef.element = 0;
      return IntPush(d, rec->ints[0]);
    }
    case 0x2B: return h == ExprOpAdd && IntBinary(d, [](int64_t a, int64_t b) { return static_cast<int64_t>(U(a) + U(b)); });
    case 0x2D: return h == ExprOpSub && IntBinary(d, [](int64_t a, int64_t b) { return static_cast<int64_t>(U(a) - U(b)); });
    case 0x2A: return h == ExprOpMul && IntBinary(d, [](int64_t a, int64_t b) { return static_cast<int64_t>(U(a) * U(b)); });
    case 0x2F:
      return h == ExprOpDiv && IntBinary(d, [](int64_t a, int64_t b) {
               return b == 0 ? 0 : b == -1 ? static_cast<int64_t>(0 - U(a)) : a / b;
             });
    case 0x25:
      return h == ExprOpMod && IntBinary(d, [](int64_t a, int64_t b) { return (b == 0 || b == -1) ? 0 : a % b; });
    case 0x3D: return h == ExprOpEqual && IntBinary(d, [](int64_t a, int64_t b) -> int64_t { return a == b; });
    case 0x21: return h == ExprOpNotEqual && IntBinary(d, [](int64_t a, int64_t b) -> int64_t { return a != b; });
    case 0x3C: return h == ExprOpLess && IntBinary(d, [](int64_t a, int64_t b) -> int64_t { return a < b; });
    case 0x3E: return h == ExprOpGreater && IntBinary(d, [](int64_t a, int64_t b) -> int64_t { return a > b; });
    case 0x53: return h == ExprOpLessEqual && IntBinary(d, [](int64_t a, int64_t b) -> int64_t { return a <= b; });
    case 0x5A: return h == ExprOpGreaterEqual && IntBinary(d, [](int64_t a, int64_t b) -> int64_t { return a >= b; });
    case 0x41: return h == ExprOpBitAnd && IntBinary(d, [](int64_t a, int64_t b) { return a & b; });
    case 0x4F: return h == ExprOpBitOr && IntBinary(d, [](int64_t a, int64_t b) { return a | b; });
    case 0x5E: return h == ExprOpBitXor && IntBinary(d, [](int64_t a, int64_t b) { return a ^ b; });
    case 0x26:
      return h == ExprOpLogicalAnd && IntBinary(d, [](int64_t a, int64_t b) -> int64_t { return a != 0 && b != 0; });
    case 0x7C:
      return h == ExprOpLogicalOr && IntBinary(d, [](int64_t a, int64_t b) -> int64_t { return a != 0 || b != 0; });
    default:
      return false;
  }
}

inline bool IntFastContext() {
  return (ExprState.mode == kExprModeInt || ExprState.mode == kExprModeString) && ExprState.subscript_depth == 0;
}

// The instructions of an expression in order: 0, or -1 when a handler failed.
__attribute__((noinline)) int ExprRunLoop(const uint8_t* code, uint32_t length) {
  uint32_t pos = 0;
  uint32_t d = ExprState.depth;
  bool fast = IntFastContext();
  while (pos < length) {
    if (length - pos < 3) {
      ExprState.depth = static_cast<uint16_t>(d);
      return ExprBadBytecode() != 0 ? -1 : 0;
    }
    const uint8_t* ins = code + pos;
    const uint32_t operand_length = static_cast<uint32_t>(ins[1]) | (static_cast<uint32_t>(ins[2]) << 8);
    if (operand_length > length - pos - 3) {
      ExprState.depth = static_cast<uint16_t>(d);
      return ExprBadBytecode() != 0 ? -1 : 0;
    }
    ExprState.current_instruction = ins;
    pos += operand_length + 3;
    if (fast && IntFastStep(ins, operand_length, d)) continue;
    ExprState.depth = static_cast<uint16_t>(d);
    if (ExprDispatch(ins[0]) != 0) return -1;
    d = ExprState.depth;
    fast = IntFastContext();
  }
  ExprState.depth = static_cast<uint16_t>(d);
  return 0;
}

// An expression of one literal, variable or reference instruction (most arguments and assignment
// targets) runs its handler without the loop. False when the expression is anything else.
inline bool ExprRunSingle(const uint8_t* code, uint32_t length, int* result) {
  if (length < 3) return false;
  const uint32_t operand_length = static_cast<uint32_t>(code[1]) | (static_cast<uint32_t>(code[2]) << 8);
  if (operand_length + 3 != length) return false;
  const uint8_t op = code[0];
  const ExprOpHandler h = ExprOpTable[op];
  int r;
  ExprState.current_instruction = code;
  if (op == 0x42 && h == ExprOpPushI8) {
    r = ExprOpPushI8();
  } else if (op == 0x76 && h == ExprOpVarRef) {
    r = ExprOpVarRef();
  } else if (op == 0x48 && h == ExprOpPushVar) {
    r = ExprOpPushVar();
  } else if (op == 0x57 && h == ExprOpPushI16) {
    r = ExprOpPushI16();
  } else if (op == 0x49 && h == ExprOpPushI32) {
    r = ExprOpPushI32();
  } else if (op == 0x4C && h == ExprOpPushI64) {
    r = ExprOpPushI64();
  } else {
    return false;
  }
  *result = r != 0 ? -1 : 0;
  return true;
}

}  // namespace

int ExprRun(const uint8_t* code, uint32_t length) {
  ExprStateRecord& s = ExprState;
  s.next_string_slot = 1;
  s.depth = 0;
  s.subscript_depth = 0;
  s.index_count = 0;
  s.index_list[0] = 0;
  s.string_slot[0] = 0;
  s.result_length = 0;
  ExprLastRef.is_ref = 0;

  int result;
  if (!ExprRunSingle(code, length, &result)) result = ExprRunLoop(code, length);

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

