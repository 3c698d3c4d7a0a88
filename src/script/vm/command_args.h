// Argument decoding: the one argument interface of every command handler.
//
// DecodeCommandArgs evaluates the current instruction's argument records by the kind the command
// table gives each keyword, range-checks them by check code and files the results by position
// (1..99) in ArgAt. ArgPosById[k] is the position that gave keyword k, 0 when k was not given.
#pragma once
#include <cstdint>

#include "script/expr/expr_compiled.h"
#include "script/expr/expr_eval.h"
#include "script/vm/script_thread.h"

constexpr int kArgPositions = 100;  // positions 1..99; 0 is unused
constexpr int kArgStringSize = 4096;

// The variable reference an argument's evaluation ended with (a copy of the evaluator's
// ExprLastRef): the handler writes a result into that element.
struct ArgVarRefRecord {
  uint32_t var_id;
  int64_t element;
  uint8_t is_ref;  // as ExprLastRef.is_ref: 1 when the argument named the whole variable (0x76)
};

extern uint8_t CurrentArgCount;
extern uint8_t ArgPosById[kArgPositions];
// What one position holds after a decode, kept together so that filing a position writes one place.
// Position 0 stays empty: a keyword not given reads it (operator 0, no text).
struct ArgPosition {
  ArgRecord record;  // the argument record as filed: keyword, expression type, operator, length, offset
  int64_t int_value;
  char* str;           // a 4096-byte buffer, allocated on first use
  const uint8_t* raw;  // expression inside the data section
  ArgVarRefRecord ref;
};
extern ArgPosition ArgAt[kArgPositions];

// Decodes the current instruction (CurrentInstructionIndex of CurrentThreadContext) for the
// handler in `command` slot. 0 all decoded and in range; -1 an argument failed (reported).
int8_t DecodeCommandArgs(uint8_t command);
// As DecodeCommandArgs, but string arguments always use the string evaluator of type 3 (the
// loader may have overwritten a call's type byte with a label index).
int8_t DecodeCallArgs(uint8_t command);

// Position p (1-based) of the current instruction, for handlers that read their records directly:
// 0 and the record's expression code, length, type and operator; -1 when the instruction has fewer
// records or the expression lies outside the script's data section (reported, severity 1).
int CurrentArgExprFailed(uint32_t position);
inline int CurrentArgExpr(uint32_t position, const uint8_t** code, uint32_t* length, uint8_t* expr_type,
                          uint8_t* assign_op) {
  const ScriptThreadContext* ctx = CurrentThreadContext;
  // A failure leaves the outputs empty rather than unset.
  *code = nullptr;
  *length = 0;
  if (position < 1 || position > ctx->arg_counts[CurrentInstructionIndex]) return CurrentArgExprFailed(position);
  const ArgRecord& r = ctx->arg_records[CurrentInstructionIndex][position - 1];
  if (static_cast<uint64_t>(r.offset) + r.length > ctx->data_size) return CurrentArgExprFailed(position);
  *code = ctx->data + r.offset;
  *length = r.length;
  if (expr_type) *expr_type = r.expr_type;
  if (assign_op) *assign_op = r.assign_op;
  return 0;
}

// Plans the decoding of one instruction's `count` records for `command`: per record its route and
// check code, with the expression's place in the data section (`data_size` bytes) checked once.
// The loader plans every instruction for its own command.
void PlanInstructionArgs(const ArgRecord* records, uint8_t count, uint32_t data_size, uint8_t command,
                         InstructionPlan* plan, ArgRecordCache* cache);
// The caches of the records of instruction `index` of the running script, or null when its script
// keeps none.
inline ArgRecordCache* InstructionArgCache(ScriptThreadContext* ctx, uint32_t index) {
  if (ctx->plans == nullptr || index >= ctx->instruction_count) return nullptr;
  return ctx->arg_cache + ctx->plans[index].first_cache;
}

// Integer evaluation of record `position` (from 0) of the current instruction, whose expression is
// at `code` (already checked against the data section): the same as EvalIntByType, through the
// record's compiled form when the script keeps one.
inline int64_t EvalArgInt(uint32_t position, const uint8_t* code) {
  ScriptThreadContext* ctx = CurrentThreadContext;
  const ArgRecord& r = ctx->arg_records[CurrentInstructionIndex][position];
  if (ArgRecordCache* cache = InstructionArgCache(ctx, CurrentInstructionIndex); cache && cache[position].int_direct) {
    return EvalCompiledInt(&cache[position].expr, code, r.length);
  }
  return EvalIntByType(r.expr_type, code, r.length);
}

// The integer value of record 0 of the current instruction, which has at least one record: 0, or -1
// when its expression lies outside the data section (reported). The conditions of blocks and loops.
int CurrentFirstArgIntGeneral(int64_t* value);
__attribute__((always_inline)) inline int CurrentFirstArgInt(int64_t* value) {
  ScriptThreadContext* ctx = CurrentThreadContext;
  const uint32_t index = CurrentInstructionIndex;
  if (ArgRecordCache* cache = InstructionArgCache(ctx, index); cache && cache[0].int_direct) {
    const ArgRecord& r = ctx->arg_records[index][0];
    *value = EvalCompiledInt(&cache[0].expr, ctx->data + r.offset, r.length);
    return 0;
  }
  return CurrentFirstArgIntGeneral(value);
}

// Look-ups by keyword id for handlers. Valid only when the keyword was given.
inline bool ArgGiven(uint32_t keyword) { return ArgPosById[keyword] != 0; }
inline int64_t ArgIntValue(uint32_t keyword) { return ArgAt[ArgPosById[keyword]].int_value; }
// "" when the position holds no text (a keyword the table does not mark as a string).
inline const char* ArgStrValue(uint32_t keyword) {
  const char* s = ArgAt[ArgPosById[keyword]].str;
  return s ? s : "";
}
inline const ArgVarRefRecord& ArgVarRef(uint32_t keyword) { return ArgAt[ArgPosById[keyword]].ref; }
// The assignment operator the keyword was given with (0 "=" when it was not given).
inline uint8_t ArgAssignOp(uint32_t keyword) { return ArgAt[ArgPosById[keyword]].record.assign_op; }
// By position (1-based) of the current decode: the keyword filed there, and for a raw argument the
// expression inside the data section (null for any other kind).
inline uint32_t ArgKeywordAtPos(uint32_t position) { return ArgAt[position].record.keyword; }
inline const uint8_t* ArgRawPointer(uint32_t position) { return ArgAt[position].raw; }

// The main window's logical size, which check codes 25 and 26 bound (a screen-saver build and the
// window command change it). The shell installs the source at start-up; with none installed the
// configured size is used. Null removes the source.
using MainWindowSizeSource = void (*)(int32_t* width, int32_t* height);
void SetMainWindowSizeSource(MainWindowSizeSource source);

// Minimum and maximum of check codes 0..27 (codes 1..22 used).
struct ArgRangeTableRecord {
  int32_t min[28];
  int32_t max[28];
};
extern const ArgRangeTableRecord ArgRangeTable;

// Forgets which instruction's decode the tables hold: its script's plans are about to be freed.
void ForgetFiledArgs();

// Frees the string buffers and clears the tables (tests).
void ResetCommandArgs();
