// Compiling an expression into straight-line integer code, checking its guards and running it.
#include "script/expr/expr_compiled.h"

#include <cstdlib>
#include <cstring>

#include "script/expr/expr_eval.h"
#include "script/expr/expr_int_ops.h"
#include "script/expr/expr_internal.h"
#include "script/expr/expr_ops.h"
#include "script/vars/variables.h"
#include "script/vm/command_table.h"

namespace {

constexpr int kCompiledStackSize = 32;
constexpr int kCompiledMaxSteps = 64;

// The binary step of an opcode whose table entry is the standard handler, or 0xFF.
uint8_t BinaryStep(uint8_t opcode) {
  const ExprOpHandler h = ExprOpTable[opcode];
  switch (opcode) {
    case 0x2B: return h == ExprOpAdd ? kStepAdd : 0xFF;
    case 0x2D: return h == ExprOpSub ? kStepSub : 0xFF;
    case 0x2A: return h == ExprOpMul ? kStepMul : 0xFF;
    case 0x2F: return h == ExprOpDiv ? kStepDiv : 0xFF;
    case 0x25: return h == ExprOpMod ? kStepMod : 0xFF;
    case 0x3D: return h == ExprOpEqual ? kStepEq : 0xFF;
    case 0x21: return h == ExprOpNotEqual ? kStepNe : 0xFF;
    case 0x3C: return h == ExprOpLess ? kStepLt : 0xFF;
    case 0x3E: return h == ExprOpGreater ? kStepGt : 0xFF;
    case 0x53: return h == ExprOpLessEqual ? kStepLe : 0xFF;
    case 0x5A: return h == ExprOpGreaterEqual ? kStepGe : 0xFF;
    case 0x41: return h == ExprOpBitAnd ? kStepAnd : 0xFF;
    case 0x4F: return h == ExprOpBitOr ? kStepOr : 0xFF;
    case 0x5E: return h == ExprOpBitXor ? kStepXor : 0xFF;
    case 0x26: return h == ExprOpLogicalAnd ? kStepLogicalAnd : 0xFF;
    case 0x7C: return h == ExprOpLogicalOr ? kStepLogicalOr : 0xFF;
    default: return 0xFF;
  }
}

// A literal push of an opcode whose table entry is the standard handler: its width, or 0.
int LiteralWidth(uint8_t opcode) {
  const ExprOpHandler h = ExprOpTable[opcode];
  switch (opcode) {
    case 0x42: return h == ExprOpPushI8 ? 1 : 0;
    case 0x57: return h == ExprOpPushI16 ? 2 : 0;
    case 0x49: return h == ExprOpPushI32 ? 4 : 0;
    case 0x4C: return h == ExprOpPushI64 ? 8 : 0;
    default: return 0;
  }
}

int64_t ReadLiteral(const uint8_t* p, int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  if (width < 8 && (v >> (8 * width - 1)) != 0) v |= ~uint64_t{0} << (8 * width);
  return static_cast<int64_t>(v);
}

// The compiler's view of the stack: which entries are literals known in advance.
struct Builder {
  CompiledStep steps[kCompiledMaxSteps];
  int step_count = 0;
  bool known[kCompiledStackSize];
  int depth = 0;

  bool Emit(const CompiledStep& s, int pops, bool pushes_known) {
    if (step_count >= kCompiledMaxSteps) return false;
    depth -= pops;
    if (depth >= kCompiledStackSize) return false;
    steps[step_count++] = s;
    known[depth++] = pushes_known;
    return true;
  }
  bool PushConst(int64_t v) {
    CompiledStep s{};
    s.op = kStepConst;
    s.value = v;
    return Emit(s, 0, true);
  }
  // The two top entries are literals: they are the last two steps, folded into one.
  bool FoldBinary(uint8_t op) {
    const int64_t v = CompiledBinary(op, steps[step_count - 2].value, steps[step_count - 1].value);
    step_count -= 2;
    depth -= 2;
    return PushConst(v);
  }
};

bool IsByLiteral(uint8_t op) { return op >= kStepByLiteral && op < kStepEnd; }

// The step of binary `op` whose right operand is the literal `v` (the top entry known: the last step
// pushed it).
uint8_t ByLiteral(uint8_t op, int64_t v) {
  const bool pow2 = v > 0 && (v & (v - 1)) == 0;
  if (pow2 && op == kStepDiv) return kStepDivPow2;
  if (pow2 && op == kStepMod) return kStepModPow2;
  return op;
}

// The form that runs `steps`: one of the common shapes, or the step loop.
uint8_t Shape(const CompiledStep* steps, int n) {
  if (n == 1 && steps[0].op == kStepVar) return kCompiledVar;
  if (n == 1 && steps[0].op == kStepRef) return kCompiledRef;
  const bool var_op = n >= 2 && steps[0].op == kStepVar && IsByLiteral(steps[1].op);
  const uint8_t first = static_cast<uint8_t>(var_op ? steps[1].op - kStepByLiteral : 0);
  if (n == 2 && var_op) return static_cast<uint8_t>(kCompiledVarOp + first);
  if (n == 3 && var_op && IsByLiteral(steps[2].op)) return static_cast<uint8_t>(kCompiledVarOpOp + first);
  return kCompiledCode;
}

// Compiles integer (mode 1) evaluation of the bytecode: false when any of it must be interpreted.
bool Compile(CompiledExpr* c, const uint8_t* code, uint32_t length) {
  Builder b;
  int subscript_base = -1;  // stack depth at the open subscript, -1 when none is open
  uint32_t subscript_var = 0;
  uint32_t last_ref = kCompiledNoRef;
  bool has_ref = false;
  uint32_t pos = 0;
  while (pos < length) {
    if (length - pos < 3) return false;
    const uint8_t* ins = code + pos;
    const uint32_t operand_length = static_cast<uint32_t>(ins[1]) | (static_cast<uint32_t>(ins[2]) << 8);
    if (operand_length > length - pos - 3) return false;
    pos += operand_length + 3;
    const uint8_t opcode = ins[0];
    const uint8_t* p = ins + 3;
    const int floor = subscript_base < 0 ? 0 : subscript_base;
    if (const int width = LiteralWidth(opcode); width != 0) {
      if (operand_length < static_cast<uint32_t>(width) || !b.PushConst(ReadLiteral(p, width))) return false;
      continue;
    }
    if (const uint8_t op = BinaryStep(opcode); op != 0xFF) {
      if (b.depth < floor + 2) return false;
      if (b.known[b.depth - 1] && b.known[b.depth - 2]) {
        if (!b.FoldBinary(op)) return false;
      } else if (b.known[b.depth - 1]) {
        // The literal's push (the last step) becomes the operator's right operand.
        CompiledStep s{};
        s.value = b.steps[--b.step_count].value;
        s.op = static_cast<uint8_t>(kStepByLiteral + (ByLiteral(op, s.value) - kStepAdd));
        if (!b.Emit(s, 2, false)) return false;
      } else {
        CompiledStep s{};
        s.op = op;
        if (!b.Emit(s, 2, false)) return false;
      }
      continue;
    }
    switch (opcode) {
      case 0x52: {
        if (ExprOpTable[opcode] != ExprOpNegate || b.depth < floor + 1) return false;
        if (b.known[b.depth - 1]) {
          const int64_t v = expr_int::Neg(b.steps[b.step_count - 1].value);
          b.step_count--;
          b.depth--;
          if (!b.PushConst(v)) return false;
        } else {
          CompiledStep s{};
          s.op = kStepNeg;
          if (!b.Emit(s, 1, false)) return false;
        }
        break;
      }
      case 0x2C:
        if (ExprOpTable[opcode] != CommandNoEffect) return false;
        break;
      case 0x48:
      case 0x76:
      case 0x56: {
        if (operand_length < 3) return false;
        const uint32_t id = static_cast<uint32_t>(p[1]) | (static_cast<uint32_t>(p[2]) << 8);
        CompiledStep s{};
        s.var_id = id;
        if (opcode == 0x48) {
          // System variables read the engine's state: always interpreted.
          if (ExprOpTable[opcode] != ExprOpPushVar || id < kFirstUserVarId) return false;
          s.op = kStepVar;
          if (!b.Emit(s, 0, false)) return false;
        } else if (opcode == 0x76) {
          if (ExprOpTable[opcode] != ExprOpVarRef) return false;
          s.op = kStepRef;
          has_ref = true;
          if (!b.Emit(s, 0, false)) return false;
        } else {
          // One level of subscript, opened below the interpreter's limit on its base.
          if (ExprOpTable[opcode] != ExprOpArrayBegin || id < kFirstUserVarId || subscript_base >= 0 ||
              b.depth + 1 >= kExprMaxSubscriptBase) {
            return false;
          }
          subscript_base = b.depth;
          subscript_var = id;
        }
        last_ref = id;
        break;
      }
      case 0x29: {
        if (ExprOpTable[opcode] != ExprOpSubscriptEnd || subscript_base < 0) return false;
        const int count = b.depth - subscript_base;
        if (count < 1 || count > kExprMaxIndices) return false;
        CompiledStep s{};
        s.op = count == 1 ? kStepElem1 : kStepElem;
        s.count = static_cast<uint8_t>(count);
        s.var_id = subscript_var;
        if (!b.Emit(s, count, false)) return false;
        last_ref = subscript_var;
        subscript_base = -1;
        break;
      }
      default: return false;
    }
  }
  // An empty result (entry 0 left as it was) and an open subscript are the interpreter's.
  if (subscript_base >= 0 || b.depth < 1) return false;
  c->has_ref = has_ref ? 1 : 0;
  c->last_ref = last_ref;
  bool all_known = true;
  for (int i = 0; i < b.step_count; ++i) all_known = all_known && b.steps[i].op == kStepConst;
  if (all_known) {
    c->form = kCompiledConst;
    c->value = b.steps[0].value;
    return true;
  }
  c->steps = static_cast<CompiledStep*>(std::malloc(sizeof(CompiledStep) * static_cast<size_t>(b.step_count + 1)));
  if (c->steps == nullptr) return false;
  std::memcpy(c->steps, b.steps, sizeof(CompiledStep) * static_cast<size_t>(b.step_count));
  c->steps[b.step_count] = CompiledStep{};
  c->steps[b.step_count].op = kStepEnd;
  c->step_count = static_cast<uint8_t>(b.step_count);
  c->form = Shape(b.steps, b.step_count);
  return true;
}

// Takes the variables' pointers for the current generation; false when a variable no longer reads
// the way the code reads it.
bool CheckVariables(CompiledExpr* c) {
  // Until every guard holds, a generation the variables never have.
  c->var_generation = VarShapeGeneration - 1;
  for (int i = 0; i < c->step_count; ++i) {
    CompiledStep& s = c->steps[i];
    const VarRecord* rec = GetVarRecord(s.var_id);
    switch (s.op) {
      case kStepVar:
        if (rec == nullptr || rec->type != kVarTypeInt || rec->element_count <= 0 || rec->ints == nullptr) return false;
        s.slot = rec->ints;
        break;
      case kStepRef:
        if (rec == nullptr) return false;
        break;
      case kStepElem:
      case kStepElem1:
        if (rec == nullptr) return false;
        s.record = rec;
        break;
      default: break;
    }
  }
  c->var_generation = VarShapeGeneration;
  return true;
}

void Release(CompiledExpr* c) {
  std::free(c->steps);
  *c = CompiledExpr{};
}

// The guards of an element read of `rec`, checked live: the record as it is now.
__attribute__((always_inline)) inline bool ElementReadable(const VarRecord* rec, int n) {
  return rec->type == kVarTypeInt && rec->dim_count == n && rec->ints != nullptr;
}

// Runs the code; false when a guard failed (nothing observable has been written). The top entry of
// the stack is kept in `top`; below it entry i is st[i + 1] (st[0] takes the empty stack's top).
__attribute__((always_inline)) inline bool Run(const CompiledExpr* c, int64_t* result, int64_t* last_element) {
  int64_t st[kCompiledStackSize + 1];
  int d = 0;  // entries on the stack
  int64_t top = 0;
  int64_t element = 0;
  // The code ends in kStepEnd, and holds no other op than those below.
  for (const CompiledStep* s = c->steps;; ++s) {
    switch (s->op) {
      case kStepEnd:
        *result = d == 1 ? top : st[1];
        *last_element = element;
        return true;
      case kStepConst:
        st[d++] = top;
        top = s->value;
        break;
      case kStepVar:
        st[d++] = top;
        top = *s->slot;
        element = 0;
        break;
      case kStepRef:
        st[d++] = top;
        top = 0;
        element = 0;
        break;
      case kStepElem1: {
        // One index, compared unsigned: a negative index is out of range too.
        const VarRecord* rec = s->record;
        const uint64_t index = static_cast<uint64_t>(top);
        if (!ElementReadable(rec, 1) || index >= rec->dims[0] || static_cast<int64_t>(index) >= rec->element_count) {
          return false;
        }
        top = rec->ints[index];
        element = static_cast<int64_t>(index);
        break;
      }
      case kStepElem: {
        const VarRecord* rec = s->record;
        const int n = s->count;
        if (!ElementReadable(rec, n)) return false;
        // The indices: entries d - n to d - 2 below the top, then the top.
        st[d] = top;
        d -= n - 1;
        uint64_t flat = 0;
        for (int k = 0; k < n; ++k) {
          const int64_t index = st[d + k];
          if (index < 0 || index >= static_cast<int64_t>(rec->dims[k])) return false;
          flat = flat * rec->dims[k] + static_cast<uint64_t>(index);
        }
        if (static_cast<int64_t>(flat) >= rec->element_count) return false;
        top = rec->ints[flat];
        element = static_cast<int64_t>(flat);
        break;
      }
      case kStepNeg:
        top = expr_int::Neg(top);
        break;
// Each operator its own two cases, so that one dispatch reaches its code.
#define KX_BINARY_CASES(op)                               \
  case op: top = CompiledBinary(op, st[--d], top); break; \
  case kStepByLiteral + (op - kStepAdd): top = CompiledBinary(op, top, s->value); break;
        KX_COMPILED_BINARY_STEPS(KX_BINARY_CASES)
#undef KX_BINARY_CASES
      default: __builtin_unreachable();
    }
  }
}

// Compiles a new form, or compiles again after the opcode table changed.
__attribute__((noinline)) void Prepare(CompiledExpr* c, const uint8_t* code, uint32_t length) {
  Release(c);
  c->op_generation = ExprOpTableGeneration;
  c->last_ref = kCompiledNoRef;
  if (!Compile(c, code, length)) {
    Release(c);
    c->op_generation = ExprOpTableGeneration;
    c->form = kCompiledInterpret;
    return;
  }
  CheckVariables(c);
}

}  // namespace

int64_t EvalCompiledIntSlow(CompiledExpr* c, const uint8_t* code, uint32_t length) {
  if (c->op_generation != ExprOpTableGeneration) Prepare(c, code, length);
  if (c->form != kCompiledInterpret && ExprState.declare_mode == 0) {
    if (c->var_generation != VarShapeGeneration) CheckVariables(c);
    if (c->var_generation == VarShapeGeneration) {
      // The common forms run inline in EvalCompiledInt.
      if (c->form != kCompiledCode) return EvalCompiledInt(c, code, length);
      int64_t v, element;
      if (Run(c, &v, &element)) return CompiledCommit(c, v, element);
    }
  }
  return EvalExprInt(code, length);
}

int64_t EvalCompiledCodeAfter(const CompiledExpr* before, CompiledExpr* c, const uint8_t* code, uint32_t length) {
  int64_t v, element;
  if (Run(c, &v, &element)) {
    // The second commit over the first, written once: the first's reference stays where the code
    // names none.
    const bool named = c->last_ref != kCompiledNoRef;
    ExprPendingResult.value = v;
    ExprPendingResult.set = 1;
    ExprLastRef.is_ref = c->has_ref;
    if (named || before->last_ref != kCompiledNoRef) {
      ExprLastRef.var_id = named ? c->last_ref : before->last_ref;
      ExprLastRef.element = named ? element : 0;
    }
    ExprLastRunResult = 0;
    return v;
  }
  CompiledCommit(before, 0, 0);
  return EvalExprInt(code, length);
}

void FreeCompiledExprs(CompiledExpr* forms, uint32_t count) {
  if (forms == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) std::free(forms[i].steps);
}

uint32_t EvalCompiledStringSlow(CompiledText* t, uint32_t type, char* buffer, const uint8_t* code, uint32_t length) {
  if (t->op_generation != ExprOpTableGeneration) {
    FreeCompiledText(t);
    t->op_generation = ExprOpTableGeneration;
    // One whole instruction: the string literal under its standard handler.
    const bool literal = length >= 4 && code[0] == 0x4D && ExprOpTable[0x4D] == ExprOpString &&
                         (static_cast<uint32_t>(code[1]) | (static_cast<uint32_t>(code[2]) << 8)) + 3u == length;
    t->form = literal ? kCompiledNew : kCompiledInterpret;
  }
  const uint32_t n = EvalStringByType(type, buffer, code, length);
  if (t->form != kCompiledNew || ExprLastRunResult != 0 || ExprState.declare_mode != 0 ||
      ExprState.string_slot[0] == 0 || type >= kEvalTableSize ||
      (EvalStringTable[type] != EvalExprString && EvalStringTable[type] != EvalExprStringFloat)) {
    return n;
  }
  t->text = static_cast<char*>(std::malloc(n + 1));
  if (t->text == nullptr) return n;
  std::memcpy(t->text, buffer, n);
  t->text[n] = '\0';
  t->length = n;
  t->form = kCompiledConst;
  return n;
}

void FreeCompiledText(CompiledText* t) {
  std::free(t->text);
  *t = CompiledText{};
}
