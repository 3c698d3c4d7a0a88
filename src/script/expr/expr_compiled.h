// Compiled forms of the expressions of a loaded script: each argument record's expression is
// compiled on its first integer evaluation and kept beside the script, so that later evaluations
// neither decode nor dispatch its bytecode again.
//
// A compiled form gives exactly what EvalExprInt gives on the same bytecode: entry 0, the last
// variable reference and the run result. Only what cannot fail is compiled: integer literals (folded
// where both operands are literals), reads of integer user variables and of their elements, variable
// references and the numeric operators. Everything else, and every evaluation whose guards do not
// hold (a variable redeclared with another type, resized, reloaded, an index outside its dimension),
// runs through the interpreter, which raises the same errors at the same points as ever.
#pragma once
#include <cstdint>
#include <cstring>

#include "script/expr/expr_eval.h"
#include "script/expr/expr_int_ops.h"
#include "script/vars/variables.h"

enum CompiledOp : uint8_t {
  kStepConst,
  kStepVar,   // element 0 of an integer user scalar
  kStepRef,   // a variable reference: pushes 0
  kStepElem,  // an element of an integer user array, indices on the stack
  kStepAdd,   // the binary operators, kStepAdd to kStepLogicalOr
  kStepSub,
  kStepMul,
  kStepDiv,
  kStepMod,
  kStepEq,
  kStepNe,
  kStepLt,
  kStepGt,
  kStepLe,
  kStepGe,
  kStepAnd,
  kStepOr,
  kStepXor,
  kStepLogicalAnd,
  kStepLogicalOr,
  // Division and remainder by a literal power of two (the right operand, which is 1 or more): the
  // same results by masks and shifts instead of a hardware divide.
  kStepDivPow2,
  kStepModPow2,
  kStepNeg,
  kStepElem1,  // an element of an integer user array by one index, on the stack
  // The binary operators with a literal right operand (the step's value), one step per operator
  // (kStepByLiteral + op - kStepAdd): the push of the literal and the operator in one dispatch.
  kStepByLiteral,
  kStepEnd = kStepByLiteral + (kStepModPow2 - kStepAdd + 1),  // ends every form's code
};

// The binary steps, kStepAdd to kStepModPow2, for the code that has one case per operator.
#define KX_COMPILED_BINARY_STEPS(X) \
  X(kStepAdd)                       \
  X(kStepSub)                       \
  X(kStepMul)                       \
  X(kStepDiv)                       \
  X(kStepMod)                       \
  X(kStepEq)                        \
  X(kStepNe)                        \
  X(kStepLt)                        \
  X(kStepGt)                        \
  X(kStepLe)                        \
  X(kStepGe)                        \
  X(kStepAnd)                       \
  X(kStepOr)                        \
  X(kStepXor)                       \
  X(kStepLogicalAnd)                \
  X(kStepLogicalOr)                 \
  X(kStepDivPow2)                   \
  X(kStepModPow2)

// One step of straight-line integer code over a stack of at most kCompiledStackSize entries.
struct CompiledStep {
  uint8_t op;     // CompiledOp
  uint8_t count;  // number of indices of an element read
  uint32_t var_id;
  union {
    int64_t value;            // a literal, pushed or the right operand of its operator
    const int64_t* slot;      // element 0 of an integer scalar, valid for the checked generation
    const VarRecord* record;  // the record of an element read
  };
};

enum CompiledForm : uint8_t {
  kCompiledNew = 0,    // not evaluated yet
  kCompiledInterpret,  // the interpreter runs it every time
  kCompiledConst,      // a value known in advance
  kCompiledCode,       // straight-line integer code
  // The commonest code, run without the step loop: one scalar, one reference (an assignment
  // target), a scalar and a literal under one operator, and that result and a literal under another
  // (steps: the scalar, then one or two kStepByLiteral steps).
  kCompiledVar,
  kCompiledRef,
  // The two operator forms are one form per first operator (kCompiledVarOp + op - kStepAdd), so
  // that the dispatch on the form already reaches that operator's code.
  kCompiledVarOp,
  kCompiledVarOpOp = kCompiledVarOp + (kStepModPow2 - kStepAdd + 1),
};

// A form runs as compiled while both generations are those it was checked at: the opcode table's
// (it was compiled against the standard handlers) and the variables' (its pointers and guards hold).
// A form whose guards failed keeps a variable generation that never matches.
struct CompiledExpr {
  uint8_t form;     // CompiledForm
  uint8_t has_ref;  // the expression holds a variable reference (0x76)
  uint8_t step_count;
  uint32_t last_ref;  // the variable named last, kCompiledNoRef when none
  uint32_t var_generation;
  uint32_t op_generation;  // 0 until compiled; ExprOpTableGeneration is never 0
  int64_t value;           // kCompiledConst
  CompiledStep* steps;     // the code forms, on the heap, step_count steps and kStepEnd
};

constexpr uint32_t kCompiledNoRef = UINT32_MAX;

// The integer result of a binary step, with the evaluator's rule for a zero divisor.
__attribute__((always_inline)) inline int64_t CompiledBinary(uint8_t op, int64_t a, int64_t b) {
  switch (op) {
    case kStepAdd: return expr_int::Add(a, b);
    case kStepSub: return expr_int::Sub(a, b);
    case kStepMul: return expr_int::Mul(a, b);
    case kStepDiv: return b == 0 ? 0 : expr_int::Div(a, b);
    case kStepMod: return b == 0 ? 0 : expr_int::Mod(a, b);
    case kStepEq: return a == b;
    case kStepNe: return a != b;
    case kStepLt: return a < b;
    case kStepGt: return a > b;
    case kStepLe: return a <= b;
    case kStepGe: return a >= b;
    case kStepAnd: return a & b;
    case kStepOr: return a | b;
    case kStepXor: return a ^ b;
    case kStepLogicalAnd: return a != 0 && b != 0;
    case kStepLogicalOr: return a != 0 || b != 0;
    default: {
      // Truncation toward zero: a negative dividend is biased by b - 1 first.
      const int64_t mask = b - 1;
      const int64_t bias = (a >> 63) & mask;
      if (op == kStepModPow2) return ((a + bias) & mask) - bias;
      return (a + bias) >> __builtin_ctzll(static_cast<uint64_t>(b));  // kStepDivPow2
    }
  }
}

// What the interpreter leaves after a successful integer run with result v. Of the stack only entry
// 0 outlives a run (every run resets the rest first); it is written when the next run begins.
inline int64_t CompiledCommit(const CompiledExpr* c, int64_t v, int64_t element) {
  ExprPendingResult.value = v;
  ExprPendingResult.set = 1;
  ExprLastRef.is_ref = c->has_ref;
  if (c->last_ref != kCompiledNoRef) {
    ExprLastRef.var_id = c->last_ref;
    ExprLastRef.element = element;
  }
  ExprLastRunResult = 0;
  return v;
}

// True when `c` runs as compiled now (declare mode is the interpreter's: it reads no variables).
inline bool CompiledCurrent(const CompiledExpr* c) {
  return c->op_generation == ExprOpTableGeneration && c->var_generation == VarShapeGeneration &&
         ExprState.declare_mode == 0;
}

// Everything but the common forms of a current compiled expression.
int64_t EvalCompiledIntSlow(CompiledExpr* c, const uint8_t* code, uint32_t length);
// A current form of straight-line code (kCompiledCode) evaluated right after the current form
// `before` (an assignment's target): what both evaluations leave, through the run of `c`, or the
// interpreter's where a guard of an element read fails.
int64_t EvalCompiledCodeAfter(const CompiledExpr* before, CompiledExpr* c, const uint8_t* code, uint32_t length);

// The value of a current form that runs without the step loop, into *v; false for the others.
__attribute__((always_inline)) inline bool CompiledInlineValue(const CompiledExpr* c, int64_t* v) {
  const CompiledStep* s = c->steps;
  switch (c->form) {
    case kCompiledConst: *v = c->value; return true;
    case kCompiledVar: *v = *s[0].slot; return true;
    case kCompiledRef: *v = 0; return true;
#define KX_COMPILED_OP_FORMS(first)                                                                           \
  case kCompiledVarOp + (first - kStepAdd): *v = CompiledBinary(first, *s[0].slot, s[1].value); return true;  \
  case kCompiledVarOpOp + (first - kStepAdd):                                                                 \
    *v = CompiledBinary(s[2].op - (kStepByLiteral - kStepAdd), CompiledBinary(first, *s[0].slot, s[1].value), \
                        s[2].value);                                                                          \
    return true;
      KX_COMPILED_BINARY_STEPS(KX_COMPILED_OP_FORMS)
#undef KX_COMPILED_OP_FORMS
    default: return false;
  }
}

// EvalExprInt(code, length) through the compiled form `c` of that very bytecode, for a form known
// to be current (CompiledCurrent).
__attribute__((always_inline)) inline int64_t EvalCompiledIntCurrent(CompiledExpr* c, const uint8_t* code,
                                                                     uint32_t length) {
  int64_t v;
  // The inline forms read no element: the element of the last reference is 0.
  if (CompiledInlineValue(c, &v)) return CompiledCommit(c, v, 0);
  return EvalCompiledIntSlow(c, code, length);
}
// The same, compiling the form first when it is new.
__attribute__((always_inline)) inline int64_t EvalCompiledInt(CompiledExpr* c, const uint8_t* code, uint32_t length) {
  if (CompiledCurrent(c)) return EvalCompiledIntCurrent(c, code, length);
  return EvalCompiledIntSlow(c, code, length);
}

// The string form: a lone string literal keeps the text its first run gave, so that later string
// evaluations copy it instead of running the bytecode. Its run cannot fail, reads no variable and
// leaves nothing but entry 0 (a string: integer and double parts 0), the result and the reference
// flag cleared, which a copy reproduces.
struct CompiledText {
  uint32_t op_generation;  // 0 until checked; the opcode table's generation it was checked at
  uint8_t form;            // kCompiledNew: a literal not run yet; kCompiledInterpret; kCompiledConst
  uint32_t length;
  char* text;  // kCompiledConst: the result and its NUL, on the heap
};

// EvalStringByType(type, buffer, code, length) through the string form `t` of that very bytecode.
uint32_t EvalCompiledStringSlow(CompiledText* t, uint32_t type, char* buffer, const uint8_t* code, uint32_t length);
inline uint32_t EvalCompiledString(CompiledText* t, uint32_t type, char* buffer, const uint8_t* code, uint32_t length) {
  if (t->form == kCompiledConst && t->op_generation == ExprOpTableGeneration && ExprState.declare_mode == 0 &&
      type < kEvalTableSize) {
    const EvalStringFn fn = EvalStringTable[type];
    if (fn == EvalExprString || fn == EvalExprStringFloat) {
      ExprState.mode = fn == EvalExprString ? kExprModeString : kExprModeStringFloat;
      ExprState.result_buffer = buffer;
      std::memcpy(buffer, t->text, t->length + 1);
      ExprState.result_length = t->length;
      ExprPendingResult.value = 0;
      ExprPendingResult.set = 1;
      ExprLastRef.is_ref = 0;
      ExprLastRunResult = 0;
      return t->length;
    }
  }
  return EvalCompiledStringSlow(t, type, buffer, code, length);
}
void FreeCompiledText(CompiledText* t);

// Frees the steps of `count` compiled forms (not the array itself).
void FreeCompiledExprs(CompiledExpr* forms, uint32_t count);
