// The evaluator's state, its run loop and its entry points.
#include "script/expr/expr_eval.h"

#include <cstdlib>
#include <cstring>

#include "script/expr/expr_internal.h"
#include "script/vars/variables.h"
#include "script/vm/stop_flag.h"

// Holds the evaluator's global state and wraps each run: an entry point sets the mode and result
// buffer, calls ExprRun, then reads entry 0 or the string length out of ExprState. The ByType
// functions pick an entry point from tables indexed by expression type, and report an index that
// has none. String entries borrow buffers from a pool in ExprState that later runs reuse until
// ResetExprState frees them.
ExprStateRecord ExprState;
ExprPendingEntry ExprPendingResult;
ExprLastRefRecord ExprLastRef;
uint8_t ExprDeniedFlag;
int8_t ExprLastRunResult;

// Both bounds are exact doubles. The upper one is excluded because 2^63 itself does not fit: -2^63
// converts normally, while 2^63 gives INT64_MIN.
int64_t DoubleToInt64(double v) {
  // The range test is false for NaN as well.
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// Relies on next_string_slot starting at 1, since a string_slot of 0 marks a number.
char* ExprTakeStringSlot(uint32_t n) {
  const uint16_t slot = ExprState.next_string_slot;
  if (slot >= kExprStringSlots) {
    ExprBadBytecode();
    return nullptr;
  }
  if (ExprState.strings[slot] == nullptr) {
    ExprState.strings[slot] = static_cast<char*>(std::malloc(kExprStringSize));
    if (ExprState.strings[slot] == nullptr) {
      StopFlag = 1;
      return nullptr;
    }
  }
  // The slot is claimed only once its buffer exists, so a failed allocation leaves the counter and
  // entry n as they were.
  ExprState.next_string_slot = slot + 1;
  ExprState.ints[n] = 0;
  ExprState.floats[n] = 0.0;
  ExprState.string_slot[n] = slot;
  // A reused buffer still holds earlier text, so it is emptied here.
  ExprState.strings[slot][0] = '\0';
  return ExprState.strings[slot];
}

// Leaves ExprState.depth alone. The taken buffer is emptied before `text` is measured, so `text`
// must not lie in that buffer.
int ExprPushString(uint16_t entry, const char* text) {
  if (entry >= kExprStackSize) return ExprBadBytecode();
  char* buffer = ExprTakeStringSlot(entry);
  if (buffer == nullptr) return -1;
  const uint32_t length = SjisFitLength(text, static_cast<uint32_t>(std::strlen(text)), kExprStringSize - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return 0;
}

static void ExprBegin(uint8_t mode, char* buffer) {
  ExprState.mode = mode;
  ExprState.result_buffer = buffer;
}

int64_t EvalExprInt(const uint8_t* code, uint32_t length) {
  ExprBegin(kExprModeInt, nullptr);
  ExprRun(code, length);
  return ExprState.ints[0];
}

// Fractions survive until the end: 1.5 + 1.5 gives 3, not 2.
int64_t EvalExprIntFromFloat(const uint8_t* code, uint32_t length) {
  ExprBegin(kExprModeFloat, nullptr);
  ExprRun(code, length);
  return DoubleToInt64(ExprState.floats[0]);
}

// The conversion comes after integer arithmetic, so 7 / 2 gives 3.0.
double EvalExprFloatFromInt(const uint8_t* code, uint32_t length) {
  ExprBegin(kExprModeInt, nullptr);
  ExprRun(code, length);
  return static_cast<double>(ExprState.ints[0]);
}

double EvalExprFloat(const uint8_t* code, uint32_t length) {
  ExprBegin(kExprModeFloat, nullptr);
  ExprRun(code, length);
  return ExprState.floats[0];
}

uint32_t EvalExprString(char* buffer, const uint8_t* code, uint32_t length) {
  ExprBegin(kExprModeString, buffer);
  ExprRun(code, length);
  return ExprState.result_length;
}

uint32_t EvalExprStringFloat(char* buffer, const uint8_t* code, uint32_t length) {
  ExprBegin(kExprModeStringFloat, buffer);
  ExprRun(code, length);
  return ExprState.result_length;
}

std::array<EvalIntFn, kEvalTableSize> EvalIntTable = {
    nullptr, EvalExprInt, EvalExprIntFromFloat, EvalExprInt, EvalExprIntFromFloat,
};
// Entry 5 is null because it would be type 0 plus 5.
std::array<EvalFloatFn, kEvalTableSize> EvalFloatTable = {
    nullptr, EvalExprFloatFromInt, EvalExprFloat, EvalExprFloatFromInt, EvalExprFloat,
    nullptr, EvalExprFloat,        EvalExprFloat, EvalExprFloat,        EvalExprFloat,
};
// Type 2 computes with integers here, unlike in EvalIntTable; only type 4 uses doubles.
std::array<EvalStringFn, kEvalTableSize> EvalStringTable = {
    nullptr, EvalExprString, EvalExprString, EvalExprString, EvalExprStringFloat,
};

void InitEvalTables() {
  EvalIntTable = {nullptr, EvalExprInt, EvalExprIntFromFloat, EvalExprInt, EvalExprIntFromFloat};
  EvalFloatTable = {nullptr, EvalExprFloatFromInt, EvalExprFloat, EvalExprFloatFromInt, EvalExprFloat,
                    nullptr, EvalExprFloat,        EvalExprFloat, EvalExprFloat,        EvalExprFloat};
  EvalStringTable = {nullptr, EvalExprString, EvalExprString, EvalExprString, EvalExprStringFloat};
}

void ExprNoEvaluator() {
  ExprLastRef = ExprLastRefRecord{};
  // No run took place, so an earlier success would otherwise still stand here.
  ExprLastRunResult = -1;
  RaiseScriptError(kErrBadBytecode, 1);
}

double EvalFloatByType(uint32_t index, const uint8_t* code, uint32_t length) {
  if (index >= kEvalTableSize || EvalFloatTable[index] == nullptr) {
    ExprNoEvaluator();
    return 0.0;
  }
  return EvalFloatTable[index](code, length);
}

uint32_t EvalStringByType(uint32_t type, char* buffer, const uint8_t* code, uint32_t length) {
  if (type >= kEvalTableSize || EvalStringTable[type] == nullptr) {
    ExprNoEvaluator();
    return 0;
  }
  return EvalStringTable[type](buffer, code, length);
}

void ResetExprState() {
  // Must precede the memset, which would lose the pointers.
  for (char*& buffer : ExprState.strings) {
    std::free(buffer);
    buffer = nullptr;
  }
  std::memset(&ExprState, 0, sizeof ExprState);
  ExprPendingResult = ExprPendingEntry{};
  ExprLastRef = ExprLastRefRecord{};
  ExprDeniedFlag = 0;
  ExprLastRunResult = 0;
  // Also changes ExprOpTableGeneration, so forms compiled earlier no longer count as current.
  InitExprOpTable(1);
}
