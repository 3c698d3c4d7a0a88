// The expression evaluator: a stack machine over the postfix bytecode that the script compiler stores
// in a compiled script's data section. One global state; not re-entrant (script-pass thread only).
//
// Instruction layout: opcode (u8), operand length L (u16 LE), L operand bytes. The next instruction
// starts L + 3 bytes later whatever the handler read; the run ends when the position reaches the
// expression's length.
#pragma once
#include <array>
#include <cstdint>

constexpr int kExprStackSize = 1024;        // entries of the integer, double and string-slot stacks
constexpr int kExprStringSlots = 1024;      // slot 0 is never used: 1023 string values per evaluation
constexpr int kExprStringSize = 4096;       // bytes per string buffer, NUL included
constexpr int kExprMaxSubscripts = 127;     // open subscripts at once
constexpr int kExprMaxSubscriptBase = 256;  // a subscript must begin below this stack depth
constexpr int kExprMaxIndices = 8;          // indices of one subscript (= most dimensions)

enum ExprMode : uint8_t {
  kExprModeInt = 1,          // integer arithmetic
  kExprModeFloat = 2,        // double arithmetic
  kExprModeString = 3,       // string result, integer arithmetic
  kExprModeStringFloat = 4,  // string result, double arithmetic
};

// The last variable named by an expression: 0x48, 0x56 or 0x76, or the array whose subscript closed
// last. DecodeCommandArgs copies it per argument; the declaration and assignment commands read it.
struct ExprLastRefRecord {
  uint32_t var_id;
  int64_t element;  // flat element index (0 for a plain variable)
  uint8_t is_ref;   // 1 when the expression held a variable-reference instruction (0x76): the whole
                    // variable is meant, not one element
};
extern ExprLastRefRecord ExprLastRef;

struct ExprStateRecord {
  uint8_t mode;  // ExprMode
  char* result_buffer;
  uint32_t result_length;
  int64_t ints[kExprStackSize];
  double floats[kExprStackSize];
  uint16_t string_slot[kExprStackSize];  // 0: the entry is a number
  uint16_t depth;
  char* strings[kExprStringSlots];  // allocated on first use, kept for the run
  uint16_t next_string_slot;
  int8_t subscript_depth;
  uint8_t subscript_base[kExprMaxSubscripts + 1];
  uint32_t subscript_var[kExprMaxSubscripts + 1];
  const uint8_t* current_instruction;
  uint8_t declare_mode;  // 1 while a declaration command evaluates the declared variable
  int8_t index_count;
  int64_t index_list[kExprMaxIndices];  // last closed subscript's indices, or declared sizes
};
extern ExprStateRecord ExprState;

// Entry 0 as a compiled evaluation (expr_compiled.h) left it: the next run writes it into the stack
// before it starts, so that an empty or failing expression still returns it.
struct ExprPendingEntry {
  uint8_t set;
  int64_t value;
};
extern ExprPendingEntry ExprPendingResult;

// Set when an expression named a variable while variables were denied (label names at load time).
extern uint8_t ExprDeniedFlag;

// Opcode handlers: 0 go on, non-zero fails the run.
using ExprOpHandler = int (*)();
extern std::array<ExprOpHandler, 256> ExprOpTable;
// allow_variables 0 makes 0x48, 0x56 and 0x76 set ExprDeniedFlag and fail silently; 1 restores them.
// The table starts in the allowed state.
void InitExprOpTable(uint8_t allow_variables);
// Changes with every InitExprOpTable: compiled expressions check the table again after it.
extern uint32_t ExprOpTableGeneration;

// Runs `code` in the mode already set in ExprState: 0, or -1 when a handler failed (reported already,
// or ExprDeniedFlag / StopFlag set). Malformed bytecode (a truncated instruction, an operand shorter
// than its opcode needs, a stack or table overflow) raises 900030 with severity 1.
int ExprRun(const uint8_t* code, uint32_t length);
// ExprRun's result for the last evaluation, for callers that must not act on a failed one.
extern int8_t ExprLastRunResult;

// Entry points. Each returns what entry 0 holds even after a failure; callers go on.
int64_t EvalExprInt(const uint8_t* code, uint32_t length);           // mode 1
int64_t EvalExprIntFromFloat(const uint8_t* code, uint32_t length);  // mode 2, truncated
double EvalExprFloatFromInt(const uint8_t* code, uint32_t length);   // mode 1, as a double
double EvalExprFloat(const uint8_t* code, uint32_t length);          // mode 2
// Modes 3 and 4: a string result is copied with its NUL into `buffer` (kExprStringSize bytes) and
// its length returned; a numeric result leaves the buffer unchanged and returns 0.
uint32_t EvalExprString(char* buffer, const uint8_t* code, uint32_t length);
uint32_t EvalExprStringFloat(char* buffer, const uint8_t* code, uint32_t length);

using EvalIntFn = int64_t (*)(const uint8_t* code, uint32_t length);
using EvalFloatFn = double (*)(const uint8_t* code, uint32_t length);
using EvalStringFn = uint32_t (*)(char* buffer, const uint8_t* code, uint32_t length);

// Entry points by an argument record's expression type: EvalIntTable and EvalStringTable 1..4,
// EvalFloatTable 1..9 (6..9 = type + 5: always double arithmetic). Other entries are null.
constexpr int kEvalTableSize = 10;
extern std::array<EvalIntFn, kEvalTableSize> EvalIntTable;
extern std::array<EvalFloatFn, kEvalTableSize> EvalFloatTable;
extern std::array<EvalStringFn, kEvalTableSize> EvalStringTable;
// Fills the three tables (they are also filled from the start).
void InitEvalTables();

// A type without an entry point names nothing: raises 900030 (severity 1) and clears ExprLastRef so
// that an earlier reference is not taken as the target of a store.
void ExprNoEvaluator();

// Checked dispatch by expression type for callers that hold an argument record from a file: an index
// without an entry raises 900030 (severity 1) and gives 0, 0.0 or length 0 (buffer untouched), and
// ExprLastRef is cleared so that nothing is taken as a target.
inline int64_t EvalIntByType(uint32_t type, const uint8_t* code, uint32_t length) {
  if (type >= kEvalTableSize || EvalIntTable[type] == nullptr) {
    ExprNoEvaluator();
    return 0;
  }
  const EvalIntFn fn = EvalIntTable[type];
  if (fn == EvalExprInt) {
    // The usual entry point, without the extra call.
    ExprState.mode = kExprModeInt;
    ExprState.result_buffer = nullptr;
    ExprRun(code, length);
    return ExprState.ints[0];
  }
  return fn(code, length);
}
double EvalFloatByType(uint32_t index, const uint8_t* code, uint32_t length);
uint32_t EvalStringByType(uint32_t type, char* buffer, const uint8_t* code, uint32_t length);

// Stores a copy of `text` (cut to kExprStringSize - 1 bytes) as stack entry n, taking the next
// string slot. 0, or -1 when no slot or buffer is left (StopFlag raised, no message).
int ExprPushString(uint16_t entry, const char* text);
// Write one element of a variable into stack entry n (integer or double part by the reader; a string
// variable pushes its text). 0, or -1 on failure.
int ReadVariableAsInt(uint32_t var_id, int64_t element, uint16_t entry);
int ReadVariableAsFloat(uint32_t var_id, int64_t element, uint16_t entry);

// Conversions shared with the variables: truncation toward zero; NaN and values outside the signed
// 64-bit range give INT64_MIN.
int64_t DoubleToInt64(double v);

// Frees the string buffers and clears the state (tests).
void ResetExprState();
