// Helpers shared by the evaluator's opcode handlers. Not for use outside the evaluator.
#pragma once
#include <cstdint>

#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/vars/variables.h"

// Error codes of the evaluator.
constexpr int32_t kErrIndexOutOfRange = 107010;
constexpr int32_t kErrNoSuchVariable = 108010;
constexpr int32_t kErrNotANumber = 108210;
constexpr int32_t kErrOperandType = 160010;
constexpr int32_t kErrBadBytecode = 900030;

// Bytecode that cannot be executed: an unknown opcode, a short operand, a stack or table overflow.
inline int ExprBadBytecode() { return RaiseScriptError(kErrBadBytecode, 1); }

// Integer context: an integer mode, or inside an array subscript.
inline bool ExprIntContext() {
  return ExprState.mode == kExprModeInt || ExprState.mode == kExprModeString || ExprState.subscript_depth > 0;
}

inline uint32_t ExprOperandLength() {
  const uint8_t* ins = ExprState.current_instruction;
  return static_cast<uint32_t>(ins[1]) | (static_cast<uint32_t>(ins[2]) << 8);
}
inline const uint8_t* ExprOperand() { return ExprState.current_instruction + 3; }

// The lowest stack entry that an operator may consume: the entries of an open subscript lie above
// its placeholder, and nothing inside the subscript may reach below them.
inline uint32_t ExprStackFloor() {
  const int8_t sd = ExprState.subscript_depth;
  return sd > 0 ? static_cast<uint32_t>(ExprState.subscript_base[sd - 1]) + 1 : 0;
}

inline void ExprSetInt(uint32_t n, int64_t v) {
  ExprState.ints[n] = v;
  ExprState.floats[n] = static_cast<double>(v);
  ExprState.string_slot[n] = 0;
}
inline void ExprSetFloat(uint32_t n, double f) {
  ExprState.floats[n] = f;
  ExprState.ints[n] = DoubleToInt64(f);
  ExprState.string_slot[n] = 0;
}
// Sets a numeric result by the context: the integer part in integer context, else the double part.
inline void ExprSetByContext(uint32_t n, int64_t i, double f) {
  if (ExprIntContext()) {
    ExprSetInt(n, i);
  } else {
    ExprSetFloat(n, f);
  }
}

// Pushes a number: -1 (reported) when the stack is full.
inline int ExprPushNumber(int64_t i, double f) {
  if (ExprState.depth >= kExprStackSize) return ExprBadBytecode();
  const uint32_t n = ExprState.depth++;
  ExprState.ints[n] = i;
  ExprState.floats[n] = f;
  ExprState.string_slot[n] = 0;
  return 0;
}
// Text of a string entry (entry must be a string).
inline char* ExprEntryText(uint32_t n) { return ExprState.strings[ExprState.string_slot[n]]; }
// Takes the next string slot for entry n and returns its buffer (kExprStringSize bytes), or null on
// failure (slots exhausted: reported; no memory: StopFlag raised).
char* ExprTakeStringSlot(uint32_t n);
