// The assignment command: one expression's value into one variable element.
#include <cstdlib>
#include <cstring>

#include "script/commands/system_vars_iface.h"
#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/vars/assign.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"

namespace {

constexpr int32_t kErrNoMemory = 100010;
constexpr int32_t kErrWrongType = 101140;
constexpr int32_t kErrNotWritable = 101150;
constexpr int32_t kErrNoSuchVariable = 108010;
constexpr uint32_t kNoVariable = UINT32_MAX;
constexpr uint32_t kWorkSize = 4096;

// The two work buffers: user strings (and the old text of +=), and system strings (and the value
// appended by +=). Allocated on first use, kept for the run (until ResetAssign).
char* WorkBuffers[2];

char* WorkBuffer(int n) {
  if (WorkBuffers[n] == nullptr) {
    WorkBuffers[n] = static_cast<char*>(std::malloc(kWorkSize));
    if (WorkBuffers[n] == nullptr) RaiseScriptError(kErrNoMemory, 1);
  }
  return WorkBuffers[n];
}

struct ValueExpr {
  const uint8_t* code;
  uint32_t length;
  uint8_t type;
};

int AssignUserString(uint32_t id, int64_t element, uint8_t op, const ValueExpr& value) {
  if (op != kAssignSet && op != kAssignAdd) return RaiseScriptError(kErrWrongType, 1);
  char* text = WorkBuffer(0);
  if (text == nullptr) return -1;
  if (op == kAssignSet) {
    const uint32_t length = EvalStringByType(value.type, text, value.code, value.length);
    StoreStringValue(id, element, text, length);
    return 0;
  }
  char* tail = WorkBuffer(1);
  if (tail == nullptr) return -1;
  const char* old = GetStringElement(id, element);
  if (old == nullptr) return 0;  // outside the variable: nothing changes
  const uint32_t old_length = SjisFitLength(old, static_cast<uint32_t>(std::strlen(old)), kWorkSize - 1);
  std::memcpy(text, old, old_length);
  const uint32_t tail_length = EvalStringByType(value.type, tail, value.code, value.length);
  const uint32_t take = SjisFitLength(tail, tail_length, kWorkSize - 1 - old_length);
  std::memcpy(text + old_length, tail, take);
  text[old_length + take] = '\0';
  StoreStringValue(id, element, text, old_length + take);
  return 0;
}

int AssignUser(const VarRecord* rec, uint32_t id, int64_t element, uint8_t op, const ValueExpr& value) {
  switch (rec->type) {
    case kVarTypeInt: {
      VarAssignValue v;
      v.i = EvalArgInt(1, value.code);
      if (op < kAssignOpCount) VarAssignOpTable[op](id, element, v);
      return 0;
    }
    case kVarTypeFloat: {
      // Always double arithmetic: an integer expression 7 / 2 gives 3.5 here.
      VarAssignValue v;
      v.f = EvalFloatByType(value.type + 5u, value.code, value.length);
      if (op < kAssignOpCount) VarAssignOpTable[op + kAssignOpCount](id, element, v);
      return 0;
    }
    case kVarTypeString: return AssignUserString(id, element, op, value);
    default: return RaiseScriptError(kErrWrongType, 1);
  }
}

// System variables take the value as it is: the operator is not applied.
int AssignSystem(const VarRecord* rec, uint32_t id, int64_t element, const ValueExpr& value) {
  if (rec->type == kVarTypeInt) {
    const int64_t v = EvalIntByType(value.type, value.code, value.length);
    if (SystemVarAccess.set_integer(id, element, v) != 0) return RaiseScriptError(kErrNotWritable, 1);
    return 0;
  }
  if (rec->type == kVarTypeString) {
    char* text = WorkBuffer(1);
    if (text == nullptr) return -1;
    const uint32_t length = EvalStringByType(value.type, text, value.code, value.length);
    text[length] = '\0';
    if (SystemVarAccess.set_string(id, element, text, length) != 0) return RaiseScriptError(kErrNotWritable, 1);
    return 0;
  }
  return 0;  // double or undeclared system variables take nothing
}

// Notes whether the instruction's target and value records can run compiled without further checks:
// both inside the data section, both with the standard integer evaluator.
void PlanAssign(ScriptThreadContext* ctx, uint32_t index, InstructionPlan* plan) {
  plan->assign = kAssignPlanGeneral;
  if (ctx->arg_counts[index] < 2) return;
  const ArgRecordCache* cache = InstructionArgCache(ctx, index);
  if (cache != nullptr && cache[0].int_direct && cache[1].int_direct) plan->assign = kAssignPlanCompiled;
}

// An integer user scalar assigned a value whose compiled form runs as it is now: what the general
// path does, without its look-ups. False, with nothing done, when that does not hold (a target
// redeclared with another type, variables resized or reloaded, another opcode table): the general
// path then evaluates both records as ever. Success keeps the target's element in the plan.
__attribute__((noinline)) bool AssignIntScalarChecked(ScriptThreadContext* ctx, uint32_t index, InstructionPlan& plan) {
  if (plan.assign == kAssignPlanNew) PlanAssign(ctx, index, &plan);
  if (plan.assign != kAssignPlanCompiled) return false;
  ArgRecordCache* cache = ctx->arg_cache + plan.first_cache;
  CompiledExpr* target = &cache[0].expr;
  CompiledExpr* value = &cache[1].expr;
  if (target->form != kCompiledRef || !CompiledCurrent(target) || !CompiledCurrent(value) ||
      value->form < kCompiledConst) {
    return false;
  }
  // A current reference names a record.
  const uint32_t id = target->last_ref;
  VarRecord* rec = VarRecordTable[id];
  if (id < kFirstUserVarId || rec->type != kVarTypeInt) return false;
  const uint8_t op = ctx->arg_records[index][0].assign_op;
  if (rec->ints != nullptr && rec->element_count > 0) {
    plan.scalar_var_generation = VarShapeGeneration;
    plan.scalar_op_generation = ExprOpTableGeneration;
    plan.scalar_var = id;
    plan.scalar_last_ref = value->last_ref != kCompiledNoRef ? value->last_ref : id;
    plan.scalar_op = op;
    plan.scalar_slot = rec->ints;
  }
  // What the target's evaluation leaves (entry 0 included, which a failing value returns).
  CompiledCommit(target, 0, 0);
  VarAssignValue v;
  const ArgRecord& r = ctx->arg_records[index][1];
  v.i = EvalCompiledIntCurrent(value, ctx->data + r.offset, r.length);
  // Element 0 directly when it exists and the operator is the standard one, else through the table.
  if (rec->ints == nullptr || rec->element_count <= 0 || !ApplyStandardIntAssignOp(op, rec->ints, v.i)) {
    if (op < kAssignOpCount) VarAssignOpTable[op](id, 0, v);
  }
  return true;
}

// Every assignment but the kept scalar ones.
__attribute__((noinline)) int AssignGeneral(ScriptThreadContext* ctx, uint32_t index) {
  if (ctx->plans != nullptr && index < ctx->instruction_count &&
      AssignIntScalarChecked(ctx, index, ctx->plans[index])) {
    return 0;
  }
  const uint8_t* target_code;
  uint32_t target_length;
  uint8_t op = 0;
  ValueExpr value{};
  uint8_t unused = 0;
  if (CurrentArgExpr(1, &target_code, &target_length, nullptr, &op) != 0) return -1;
  if (CurrentArgExpr(2, &value.code, &value.length, &value.type, &unused) != 0) return -1;

  // The target is taken from the last reference before the value is evaluated, which may name
  // other variables. An expression that names none leaves the marker, which names no variable:
  // error 108010.
  ExprLastRef.var_id = kNoVariable;
  ExprLastRef.element = 0;
  EvalArgInt(0, target_code);
  if (ExprLastRunResult != 0) return -1;
  const uint32_t id = ExprLastRef.var_id;
  const int64_t element = ExprLastRef.element;
  const VarRecord* rec = GetVarRecord(id);
  if (rec == nullptr) return RaiseScriptError(kErrNoSuchVariable, 1);

  const int result =
      id >= kFirstUserVarId ? AssignUser(rec, id, element, op, value) : AssignSystem(rec, id, element, value);
  return result != 0 ? -1 : 0;
}

}  // namespace

// The kept form of AssignIntScalarChecked: while both generations hold, both compiled forms are
// current and the target's element 0 is where it was.
int CmdAssign() {
  ScriptThreadContext* ctx = CurrentThreadContext;
  const uint32_t index = CurrentInstructionIndex;
  if (ctx->plans == nullptr || index >= ctx->instruction_count) return AssignGeneral(ctx, index);
  const InstructionPlan& plan = ctx->plans[index];
  if (plan.scalar_var_generation != VarShapeGeneration || plan.scalar_op_generation != ExprOpTableGeneration ||
      ExprState.declare_mode != 0) {
    return AssignGeneral(ctx, index);
  }
  ArgRecordCache* cache = ctx->arg_cache + plan.first_cache;
  CompiledExpr* value = &cache[1].expr;
  VarAssignValue v;
  if (CompiledInlineValue(value, &v.i)) {
    // What the target's evaluation and then the value's leave, written once.
    ExprPendingResult.value = v.i;
    ExprPendingResult.set = 1;
    ExprLastRef.is_ref = value->has_ref;
    ExprLastRef.var_id = plan.scalar_last_ref;
    ExprLastRef.element = 0;
    ExprLastRunResult = 0;
  } else {
    // Straight-line code after the target: the kept forms are current.
    const ArgRecord& r = ctx->arg_records[index][1];
    v.i = EvalCompiledCodeAfter(&cache[0].expr, value, ctx->data + r.offset, r.length);
  }
  const uint8_t op = plan.scalar_op;
  if (!ApplyStandardIntAssignOp(op, plan.scalar_slot, v.i) && op < kAssignOpCount) {
    VarAssignOpTable[op](plan.scalar_var, 0, v);
  }
  return 0;
}

void ResetAssign() {
  for (char*& buffer : WorkBuffers) {
    std::free(buffer);
    buffer = nullptr;
  }
}
