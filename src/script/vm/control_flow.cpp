// Jump, call and return, and the label test: the handlers that move a thread between labels and
// keep its call stack with parameters and return values.
#include "script/vm/control_flow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "script/vm/labels.h"
#include "script/vm/script_thread.h"
#include "script/vm/stop_flag.h"

uint8_t RelaunchFlag = 0;

int32_t RaiseStackFull(uint8_t command) {
  return RaiseScriptErrorF(101600, 1, CommandName(command), CommandName(command), kThreadStackDepth);
}

namespace {

// Moves the thread to `instruction` of `script`, entering the script when it is another one.
int32_t GoTo(ScriptThreadContext* ctx, uint16_t script, uint32_t instruction) {
  if (script != ctx->script || !ctx->handler_pair) {
    if (EnterScript(ctx, script) != 0) return -1;
  }
  ctx->pc = instruction;
  return 0;
}

// A real value given as a raw expression, evaluated with double arithmetic.
double RealArg(const ScriptThreadContext* ctx, uint32_t keyword) {
  const uint8_t p = ArgPosById[keyword];
  const uint32_t offset = ArgAt[p].record.offset, length = ArgAt[p].record.length;
  if (static_cast<uint64_t>(offset) + length > ctx->data_size) return 0.0;
  return EvalFloatByType(2, ctx->data + offset, length);
}

// Value i of one call level emptied: zero, zero and empty text (the text keeps its buffer).
inline void ClearValue(int64_t* ints, double* reals, char** strs, int i) {
  ints[i] = 0;
  reals[i] = 0.0;
  if (strs[i]) strs[i][0] = '\0';
}

// i when it numbers a value (1..10), else 0.
inline int ValueNumber(int i) { return i >= 1 && i <= 10 ? i : 0; }

// The keywords of one kind of values: value i is given by keyword i + int_base (a number),
// i + real_base (a real given as an expression) or i + str_base (a text).
struct ValueKeywords {
  int int_base, real_base, str_base;
};
constexpr ValueKeywords kCallValueKeywords{0, 10, 20};
constexpr ValueKeywords kReturnValueKeywords{-1, 9, 19};

// Values 1..10 of one call level from `keys`; up to the highest value given each one is taken from
// its given keyword (the other two slots keep what they held) or cleared, and every value above it
// is cleared. `used` is the level's bound on values not yet clear.
__attribute__((noinline)) int StoreGivenValues(const ScriptThreadContext* ctx, int64_t* ints, double* reals,
                                               char** strs, uint8_t* used, int highest, const ValueKeywords& keys) {
  // Raised first, so that a failure part-way leaves a bound that still holds.
  const int bound = std::max(static_cast<int>(*used), highest);
  *used = static_cast<uint8_t>(bound);
  for (int i = 1; i <= highest; ++i) {
    if (ArgGiven(i + keys.int_base)) {
      ints[i] = ArgIntValue(i + keys.int_base);
    } else if (ArgGiven(i + keys.real_base)) {
      reals[i] = RealArg(ctx, i + keys.real_base);
    } else if (ArgGiven(i + keys.str_base)) {
      if (CopyStringParam(&strs[i], ArgStrValue(i + keys.str_base)) != 0) return -1;
    } else {
      ClearValue(ints, reals, strs, i);
    }
  }
  for (int i = highest + 1; i <= bound; ++i) ClearValue(ints, reals, strs, i);
  *used = static_cast<uint8_t>(highest);
  return 0;
}

// The highest value the decoded instruction gives, from its own keywords rather than all thirty.
__attribute__((noinline)) int HighestValueGiven(const ValueKeywords& keys) {
  int highest = 0;
  const uint32_t count = CurrentArgCount;
  for (uint32_t p = 1; p <= count; ++p) {
    const int k = static_cast<int>(ArgKeywordAtPos(p));
    highest = std::max(highest, ValueNumber(k - keys.int_base));
    highest = std::max(highest, ValueNumber(k - keys.real_base));
    highest = std::max(highest, ValueNumber(k - keys.str_base));
  }
  return highest;
}

// The current instruction's plan, or null when its script keeps none.
inline InstructionPlan* CurrentPlan(ScriptThreadContext* ctx) {
  return ctx->plans != nullptr && CurrentInstructionIndex < ctx->instruction_count
             ? &ctx->plans[CurrentInstructionIndex]
             : nullptr;
}

// The values of the decoded instruction into one level (call parameters or return values, by
// kKind). The highest value given is kept in the instruction's plan after its first run.
template <InstructionValuesKind kKind>
__attribute__((always_inline)) inline int StoreValues(const ScriptThreadContext* ctx, InstructionPlan* plan,
                                                      int64_t* ints, double* reals, char** strs, uint8_t* used) {
  constexpr const ValueKeywords& keys = kKind == kValuesOfCall ? kCallValueKeywords : kReturnValueKeywords;
  int highest = 0;
  if (CurrentArgCount == 0) {
    // Nothing given: nothing to look up.
  } else if (plan != nullptr && plan->values_kind == kKind) {
    highest = plan->values_highest;
  } else {
    highest = HighestValueGiven(keys);
    if (plan != nullptr) {
      plan->values_kind = kKind;
      plan->values_highest = static_cast<uint8_t>(highest);
    }
  }
  // No value given and none left to clear: the level stays as it is.
  if (highest == 0 && *used == 0) return 0;
  return StoreGivenValues(ctx, ints, reals, strs, used, highest, keys);
}

// The label a call last found by name. Constant names are resolved at load except the one of label
// 0, which a call therefore finds by name every time: the same name in the same table gives the same
// index, so it is kept until either changes.
struct NamedLabel {
  uint32_t generation;
  int32_t label;  // -1: none
};
NamedLabel g_named_label{0, -1};

int32_t FindCalledLabel(const char* name) {
  const int32_t kept = g_named_label.label;
  if (kept >= 0 && g_named_label.generation == LabelTableGeneration &&
      std::strcmp(LabelTable.records[kept]->name, name) == 0) {
    return kept;
  }
  const int32_t label = FindLabel(name, static_cast<uint32_t>(std::strlen(name)));
  if (label >= 0) g_named_label = NamedLabel{LabelTableGeneration, label};
  return label;
}

// The call's name was decoded from literals: the same text every time, so that its label stays in
// the plan while the label table does.
inline bool CallNameIsLiteral(const InstructionPlan* plan) {
  return plan != nullptr && plan->literal_state == kLiteralsReady && plan->literal_call != 0 &&
         plan->literal_generation == ExprOpTableGeneration;
}

// The label a call names by its decoded name (its first record holds no resolved index): -1 when
// there is none (reported).
__attribute__((noinline)) int32_t FindCallLabelByName(InstructionPlan* plan) {
  const bool literal = CallNameIsLiteral(plan);
  const char* name = ArgStrValue(0);
  const int32_t label = FindCalledLabel(name);
  if (label < 0) return RaiseScriptErrorF(108180, 1, name);
  if (literal) {
    plan->call_label = label;
    plan->call_label_generation = LabelTableGeneration;
  }
  return label;
}

}  // namespace

int CopyStringParam(char** slot, const char* text) {
  if (!text) {
    if (*slot) (*slot)[0] = '\0';
    return 0;
  }
  const size_t length = std::strlen(text);
  if (!*slot || std::strlen(*slot) < length) {
    char* grown = static_cast<char*>(std::realloc(*slot, length + 1));
    if (!grown) return RaiseScriptError(100010, 1);
    *slot = grown;
  }
  std::memcpy(*slot, text, length + 1);
  return 0;
}

int32_t CmdJump() {
  ScriptThreadContext* ctx = CurrentThreadContext;
  if (CurrentArgRecordCount() < 1) return RaiseScriptError(900000, 1);
  const ArgRecord& r = CurrentArgRecords()[0];
  int32_t label;
  if (r.length & 0xF0000000u) {
    label = static_cast<int32_t>(r.length & 0x0FFFFFFFu);
    if (static_cast<uint32_t>(label) >= LabelTable.count) return RaiseScriptError(900000, 1);
  } else {
    const uint8_t* code;
    uint32_t length;
    if (CurrentArgExpr(1, &code, &length, nullptr, nullptr) != 0) return -1;
    static char name[kExprStringSize];
    name[0] = '\0';
    const uint32_t n = EvalStringByType(3, name, code, length);
    label = FindLabel(name, n);
    if (label < 0) return RaiseScriptErrorF(108180, 1, name);
  }
  const LabelRecord* l = LabelTable.records[label];
  int b = l->block_depth, lp = l->loop_depth;
  if (b < 0 || lp < 0) return RaiseScriptError(900000, 1);
  // Inside a routine, label depths count from the routine's base.
  if (ctx->call_depth > 0) {
    b += ctx->call_block_depth[ctx->call_depth - 1];
    lp += ctx->call_loop_depth[ctx->call_depth - 1];
  }
  if (b >= kThreadStackDepth) return RaiseStackFull(kSlotBlockBegin);
  if (lp >= kThreadStackDepth) return RaiseStackFull(kSlotLoopBegin);
  ctx->block_depth = static_cast<int8_t>(b);
  ctx->loop_depth = static_cast<int8_t>(lp);
  return GoTo(ctx, l->script, l->instruction);
}

int32_t CmdCall() {
  if (DecodeCallArgs(kSlotCall) != 0) return -1;
  ScriptThreadContext* ctx = CurrentThreadContext;
  const int c = ctx->call_depth;
  if (c + 1 >= kThreadStackDepth) return RaiseStackFull(kSlotCall);
  const int level = c + 1;
  InstructionPlan* plan = CurrentPlan(ctx);
  if (StoreValues<kValuesOfCall>(ctx, plan, ctx->call_int_params[level], ctx->call_real_params[level],
                                 ctx->call_string_params[level], &ctx->call_values_used[level]) != 0) {
    return -1;
  }
  int32_t label = 0;
  const uint8_t p = ArgPosById[0];
  if (p != 0) {
    const ArgRecord& r = CurrentArgRecords()[p - 1];
    label = r.expr_type | (r.assign_op << 8);
  }
  if (label != 0) {
    if (static_cast<uint32_t>(label) >= LabelTable.count) return RaiseScriptError(900000, 1);
  } else if (CallNameIsLiteral(plan) && plan->call_label_generation == LabelTableGeneration) {
    label = plan->call_label;
  } else {
    label = FindCallLabelByName(plan);
    if (label < 0) return -1;
  }
  ctx->return_index[c] = CurrentInstructionIndex + 1;
  ctx->return_script[c] = ctx->script;
  ctx->caller_line[c] = ContextLineOf(ctx, CurrentInstructionIndex);
  ctx->call_block_depth[c] = static_cast<uint8_t>(ctx->block_depth);
  ctx->call_loop_depth[c] = static_cast<uint8_t>(ctx->loop_depth);
  ctx->call_depth = static_cast<int8_t>(c + 1);
  const LabelRecord* l = LabelTable.records[label];
  return GoTo(ctx, l->script, l->instruction);
}

int32_t CmdReturn() {
  if (DecodeCommandArgs(kSlotReturn) != 0) return -1;
  ScriptThreadContext* ctx = CurrentThreadContext;
  const int c = ctx->call_depth;
  if (c > 0) {
    const int level = c - 1;
    InstructionPlan* plan = CurrentArgCount != 0 ? CurrentPlan(ctx) : nullptr;
    if (StoreValues<kValuesOfReturn>(ctx, plan, ctx->return_int_values[level], ctx->return_real_values[level],
                                     ctx->return_string_values[level], &ctx->return_values_used[level]) != 0) {
      return -1;
    }
    ctx->call_depth = static_cast<int8_t>(level);
    return GoTo(ctx, ctx->return_script[level], ctx->return_index[level]);
  }
  if (ctx->main_thread) {
    return RaiseScriptErrorF(101300, 1, CommandName(kSlotReturn), CommandName(kSlotReturn), CommandName(kSlotCall));
  }
  // A return at the top of another thread ends that thread.
  RetireThreadNode(CurrentThreadNode);
  return -1;
}

int32_t CmdLabelExists() {
  if (DecodeCommandArgs(kSlotLabelExists) != 0) return -1;
  if (!ArgGiven(2) || !ArgGiven(1)) return 0;
  const char* name = ArgStrValue(0);
  const int64_t found = FindLabel(name, static_cast<uint32_t>(std::strlen(name))) >= 0 ? 1 : 0;
  const ArgVarRefRecord& ref = ArgVarRef(1);
  // An element outside the variable stores nothing; only number variables can take the answer.
  const VarRecord* var = GetVarRecord(ref.var_id);
  if (!var || ref.element < 0 || ref.element >= var->element_count) return 0;
  if (var->type == kVarTypeInt) {
    SetArrayElementInt(ref.var_id, ref.element, found);
  } else if (var->type == kVarTypeFloat) {
    SetArrayElementFloat(ref.var_id, ref.element, static_cast<double>(found));
  } else {
    return RaiseScriptError(101140, 1);
  }
  return 0;
}

int32_t CmdEnd() {
  if (DecodeCommandArgs(kSlotEnd) != 0) return -1;
  if (ArgGiven(0)) RelaunchFlag = static_cast<uint8_t>(ArgIntValue(0));
  StopFlag.store(1);
  return 0;
}
