// Condition blocks and loops. The compiler stores every branch and end as an instruction index in
// the records' length fields; these handlers move the program counter and keep the block and loop
// stacks of the current thread.
#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "script/vm/control_flow.h"
#include "script/vm/script_thread.h"

namespace {

int32_t NotOpen(uint8_t command, uint8_t opener) {
  return RaiseScriptErrorF(101300, 1, CommandName(command), CommandName(command), CommandName(opener));
}

// The condition of record 0, by its expression type. -1 when the record lies outside the data.
__attribute__((always_inline)) inline int Condition(int64_t* value) { return CurrentFirstArgInt(value); }

// Number of blocks or loops of keyword 0 (low 32 bits, signed), 1 when not given.
int32_t LevelCount() { return ArgGiven(0) ? static_cast<int32_t>(static_cast<uint32_t>(ArgIntValue(0))) : 1; }

}  // namespace

int32_t CmdBlockBegin() {
  ScriptThreadContext* ctx = CurrentThreadContext;
  if (CurrentArgRecordCount() < 3) return RaiseScriptError(900000, 1);
  const ArgRecord* r = CurrentArgRecords();
  const int b = ctx->block_depth;
  // Tested before the push so that the stack is never written past its end.
  if (b + 1 >= kThreadStackDepth) return RaiseStackFull(kSlotBlockBegin);
  ctx->block_start[b] = CurrentInstructionIndex;
  ctx->block_loop_depth[b] = static_cast<uint8_t>(ctx->loop_depth);
  ctx->block_end[b] = r[2].length;
  ctx->block_depth = static_cast<int8_t>(b + 1);
  int64_t value;
  if (Condition(&value) != 0) return -1;
  if (value == 0) ctx->pc = r[1].length != 0 ? r[1].length : r[2].length;
  return 0;
}

int32_t CmdBlockElseIf() {
  ScriptThreadContext* ctx = CurrentThreadContext;
  if (ctx->block_depth <= 0) return NotOpen(kSlotBlockElseIf, kSlotBlockBegin);
  const uint8_t count = CurrentArgRecordCount();
  if (count == 0) return 0;
  int64_t value;
  if (Condition(&value) != 0) return -1;
  if (value == 0) {
    const uint32_t next = count >= 2 ? CurrentArgRecords()[1].length : 0;
    ctx->pc = next != 0 ? next : ctx->block_end[ctx->block_depth - 1];
  }
  return 0;
}

int32_t CmdBlockElse() {
  ScriptThreadContext* ctx = CurrentThreadContext;
  if (ctx->block_depth <= 0) return NotOpen(kSlotBlockElse, kSlotBlockBegin);
  ctx->pc = ctx->block_end[ctx->block_depth - 1];
  return 0;
}

int32_t CmdBlockEnd() {
  ScriptThreadContext* ctx = CurrentThreadContext;
  if (ctx->block_depth <= 0) return NotOpen(kSlotBlockEnd, kSlotBlockBegin);
  ctx->block_depth = static_cast<int8_t>(ctx->block_depth - 1);
  ctx->block_end[ctx->block_depth] = 0;
  return 0;
}

namespace {

int32_t LeaveOrRestart(uint8_t command, bool restart) {
  if (DecodeCommandArgs(command) != 0) return -1;
  ScriptThreadContext* ctx = CurrentThreadContext;
  const int32_t n = LevelCount();
  if (n < 1) return 0;
  if (n > ctx->block_depth) return NotOpen(command, kSlotBlockBegin);
  const int k = ctx->block_depth - n;
  ctx->loop_depth = static_cast<int8_t>(ctx->block_loop_depth[k]);
  if (restart) {
    // The begin instruction evaluates the condition again and opens the block anew.
    ctx->pc = ctx->block_start[k];
    ctx->block_depth = static_cast<int8_t>(k);
  } else {
    // The end instruction closes block k.
    ctx->pc = ctx->block_end[k];
    ctx->block_depth = static_cast<int8_t>(k + 1);
  }
  return 0;
}

int32_t BreakOrContinue(uint8_t command, bool brk) {
  if (DecodeCommandArgs(command) != 0) return -1;
  ScriptThreadContext* ctx = CurrentThreadContext;
  const int32_t n = LevelCount();
  if (n < 1) return 0;
  if (n > ctx->loop_depth) return NotOpen(command, kSlotLoopBegin);
  const int k = ctx->loop_depth - n;
  ctx->loop_depth = static_cast<int8_t>(k + 1);
  ctx->pc = ctx->loop_end[k];
  ctx->block_depth = static_cast<int8_t>(ctx->loop_block_depth[k]);
  if (brk) {
    // The end instruction then closes loop k instead of starting its next iteration.
    ctx->loop_counter[k] = 0;
    ctx->loop_limit[k] = 0;
  }
  return 0;
}

}  // namespace

int32_t CmdBlockLeave() { return LeaveOrRestart(kSlotBlockLeave, false); }
int32_t CmdBlockRestart() { return LeaveOrRestart(kSlotBlockRestart, true); }

int32_t CmdLoopBegin() {
  if (DecodeCommandArgs(kSlotLoopBegin) != 0) return -1;
  ScriptThreadContext* ctx = CurrentThreadContext;
  if (CurrentArgRecordCount() < 2) return RaiseScriptError(900000, 1);
  const int l = ctx->loop_depth;
  if (l + 1 >= kThreadStackDepth) return RaiseStackFull(kSlotLoopBegin);
  int64_t limit;
  if (Condition(&limit) != 0) return -1;
  ctx->loop_body_start[l] = CurrentInstructionIndex + 1;
  ctx->loop_block_depth[l] = static_cast<uint8_t>(ctx->block_depth);
  ctx->loop_end[l] = CurrentArgRecords()[1].length;
  ctx->loop_counter[l] = 1;
  ctx->loop_limit[l] = limit;
  ctx->loop_depth = static_cast<int8_t>(l + 1);
  if (limit == 0) {
    // The end instruction closes the loop at once.
    ctx->loop_counter[l] = 0;
    ctx->loop_limit[l] = 0;
    ctx->pc = ctx->loop_end[l];
  }
  return 0;
}

int32_t CmdLoopEnd() {
  ScriptThreadContext* ctx = CurrentThreadContext;
  if (ctx->loop_depth <= 0) return RaiseScriptError(108120, 1);
  const int k = ctx->loop_depth - 1;
  if (ctx->loop_limit[k] == -1 || ctx->loop_counter[k] < ctx->loop_limit[k]) {
    ctx->loop_counter[k] = static_cast<int64_t>(static_cast<uint64_t>(ctx->loop_counter[k]) + 1);
    ctx->pc = ctx->loop_body_start[k];
    ctx->block_depth = static_cast<int8_t>(ctx->loop_block_depth[k]);
    return 0;
  }
  ctx->loop_depth = static_cast<int8_t>(k);
  ctx->loop_counter[k] = 0;
  ctx->loop_limit[k] = 0;
  ctx->loop_body_start[k] = 0;
  return 0;
}

int32_t CmdLoopBreak() { return BreakOrContinue(kSlotLoopBreak, true); }
int32_t CmdLoopContinue() { return BreakOrContinue(kSlotLoopContinue, false); }
