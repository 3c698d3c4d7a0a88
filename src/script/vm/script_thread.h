// Script threads: the context of one thread, the scheduler pass and the globals every handler uses.
#pragma once
#include <cstdint>

#include "script/data/le_bytes.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vm/command_table.h"
#include "script/vm/script_loader.h"

constexpr int kThreadStackDepth = 64;  // blocks, loops and calls, each
constexpr int kParamSlots = 11;        // parameters and return values 1..10

// The state of one script thread (the payload of every thread-tree node, folders included).
struct ScriptThreadContext {
  uint64_t last_pass;
  uint8_t main_thread;
  uint8_t text_wait;
  int8_t block_depth;
  uint8_t block_loop_depth[kThreadStackDepth];
  uint32_t block_start[kThreadStackDepth];
  uint32_t block_end[kThreadStackDepth];
  uint8_t reserved1;
  int8_t call_depth;
  uint8_t call_block_depth[kThreadStackDepth];
  uint8_t call_loop_depth[kThreadStackDepth];
  uint32_t return_index[kThreadStackDepth];
  uint16_t return_script[kThreadStackDepth];
  uint32_t caller_line[kThreadStackDepth];
  int8_t loop_depth;
  uint8_t loop_block_depth[kThreadStackDepth];
  uint32_t loop_body_start[kThreadStackDepth];
  uint32_t loop_end[kThreadStackDepth];
  int64_t loop_counter[kThreadStackDepth];
  int64_t loop_limit[kThreadStackDepth];
  uint8_t reserved2;
  int64_t call_int_params[kThreadStackDepth][kParamSlots];
  double call_real_params[kThreadStackDepth][kParamSlots];
  char* call_string_params[kThreadStackDepth][kParamSlots];
  int64_t return_int_values[kThreadStackDepth][kParamSlots];
  double return_real_values[kThreadStackDepth][kParamSlots];
  char* return_string_values[kThreadStackDepth][kParamSlots];
  // Per level, the highest value (0..10) that may hold anything but zero and empty text: a call or
  // return skips clearing the values above it.
  uint8_t call_values_used[kThreadStackDepth];
  uint8_t return_values_used[kThreadStackDepth];
  int64_t thread_int_params[kParamSlots];
  double thread_real_params[kParamSlots];
  char* thread_string_params[kParamSlots];
  uint32_t text_word1;  // first word of the current text instruction's first argument record
  uint32_t text_word2;  // its length word
  uint8_t run1;
  uint8_t run2;
  uint32_t wait_frames;
  uint32_t wake_time;
  uint8_t wake_pending;  // a timed wait is running (the clock value itself may be 0)
  uint32_t pc;           // index of the next instruction
  // Copied from the running script's ScriptFileRecord whenever the thread enters a script.
  CommandHandler** handler_pair;
  const uint8_t* arg_counts;
  ArgRecord* const* arg_records;
  const uint8_t* data;
  const uint8_t* lines;
  uint16_t script;
  uint32_t instruction_count;
  uint32_t data_size;
  // The running script's compiled forms and decoding plans (ScriptFileRecord).
  const ArgRecord* first_arg;
  ArgRecordCache* arg_cache;
  uint32_t arg_cache_count;
  InstructionPlan* plans;
};

extern uint64_t ThreadPassCounter;
extern uint32_t RescanThreadsFlag;
extern ScriptThreadContext* CurrentThreadContext;
extern ObjectTreeNode* CurrentThreadNode;
extern uint32_t CurrentInstructionIndex;
extern uint8_t LastHandlerResult;
extern uint64_t InstructionCounter;
extern uint8_t CornerVisitMask;

// Allocates a zeroed context with both run bytes set and makes it the node's payload. Null for a
// null node; no memory: 100010 and null.
ScriptThreadContext* CreateScriptThreadContext(ObjectTreeNode* node);
// Frees a context and its string buffers (the node's payload is not cleared).
void FreeScriptThreadContext(ScriptThreadContext* context);

// Takes an ended thread's node out of the tree. The node and its context stay allocated for the run
// (a handler of that thread may still be running); ResetThreadTree frees them.
void RetireThreadNode(ObjectTreeNode* node);

// The message-text step for a thread that waits for message text; installed by the message text
// code, null while there is none (the wait then stays as it is).
extern void (*MessageTextStep)(ScriptThreadContext* context);

// Builds the thread tree of start-up: the root with a zeroed context, the current folder empty, the
// empty-named folder (order key 100) and the main thread "SYSTEM" (order key 100). 0, or -1.
int CreateThreadTree();
// Unlinks and frees every node and context of the thread tree (tests).
void ResetThreadTree();

// Makes `context` run script `script` from now on: loads it and copies its tables. 0, or -1 when the
// script could not be loaded (reported).
int EnterScript(ScriptThreadContext* context, uint16_t script);

// One scheduler pass over the children of `folder`. Always 0.
int32_t RunScriptThreads(ObjectTreeNode* folder);
// The frame step's script passes: passes while a thread start asks for another. 1 when StopFlag is
// set afterwards, else 0.
int32_t RunScriptPasses();

// The current instruction's argument records and their count.
inline ArgRecord* CurrentArgRecords() { return CurrentThreadContext->arg_records[CurrentInstructionIndex]; }
inline uint8_t CurrentArgRecordCount() { return CurrentThreadContext->arg_counts[CurrentInstructionIndex]; }
// Source line of an instruction of the running script of `context` (0 outside).
inline uint32_t ContextLineOf(const ScriptThreadContext* context, uint32_t instruction) {
  if (!context || !context->lines || instruction >= context->instruction_count) return 0;
  return LoadU32(context->lines + 4 * static_cast<size_t>(instruction));
}

// The script-location provider for the error header (file and line of the current instruction).
bool CurrentScriptLocation(ScriptLocation* out);

// The debug log sink: takes a printf-style text and discards it.
void EmptyFunction(const char* format, ...);

// Returns the scheduler globals to a fresh run (tests).
void ResetScheduler();
