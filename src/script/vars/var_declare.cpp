// The declaration commands: int, float and string variables and arrays.
#include <cstdlib>

#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/vars/var_declare.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"

namespace {

constexpr uint32_t kNoVariable = UINT32_MAX;

// Work buffer for the initial text of string declarations, kept for the run (until ResetVarDeclare).
char* DeclareTextBuffer;

struct Declared {
  uint32_t var_id;
  uint8_t dim_count;
  uint32_t sizes[kVarMaxDims];
  const uint8_t* value_code;
  uint32_t value_length;
  uint8_t value_type;
};

// Decodes the instruction and evaluates position 1 in declare mode: the variable and its sizes.
int BeginDeclaration(uint8_t slot, Declared* d) {
  if (DecodeCommandArgs(slot) != 0) return -1;
  const uint8_t* code;
  uint32_t length;
  uint8_t type;
  uint8_t op;
  if (CurrentArgExpr(1, &code, &length, &type, &op) != 0) return -1;
  if (CurrentArgExpr(2, &d->value_code, &d->value_length, &d->value_type, &op) != 0) return -1;

  ExprLastRef.var_id = kNoVariable;
  ExprState.declare_mode = 1;
  EvalExprInt(code, length);
  ExprState.declare_mode = 0;
  if (ExprLastRunResult != 0) return -1;
  d->var_id = ExprLastRef.var_id;
  if (GetVarRecord(d->var_id) == nullptr) return RaiseScriptError(108010, 1);
  d->dim_count = static_cast<uint8_t>(ExprState.index_count);
  for (int k = 0; k < d->dim_count; ++k) d->sizes[k] = static_cast<uint32_t>(ExprState.index_list[k]);
  // The new sizes are stored before the initial value is evaluated; a value that reads the variable
  // itself indexes through them, bounded by the old element count.
  return SetVariableSizes(d->var_id, d->dim_count, d->sizes);
}

}  // namespace

int CmdVarDeclareInt() {
  Declared d;
  if (BeginDeclaration(kSlotVarDeclareInt, &d) != 0) return -1;
  const int64_t value = EvalIntByType(d.value_type, d.value_code, d.value_length);
  return AllocIntArray(d.var_id, value) != 0 ? -1 : 0;
}

int CmdVarDeclareFloat() {
  Declared d;
  if (BeginDeclaration(kSlotVarDeclareFloat, &d) != 0) return -1;
  const double value = EvalFloatByType(d.value_type, d.value_code, d.value_length);
  return AllocFloatArray(d.var_id, value) != 0 ? -1 : 0;
}

int CmdVarDeclareString() {
  Declared d;
  if (BeginDeclaration(kSlotVarDeclareString, &d) != 0) return -1;
  if (DeclareTextBuffer == nullptr) {
    DeclareTextBuffer = static_cast<char*>(std::malloc(kExprStringSize));
    if (DeclareTextBuffer == nullptr) return RaiseScriptError(100010, 1);
  }
  // Integer arithmetic whatever the record's type.
  const uint32_t length = EvalExprString(DeclareTextBuffer, d.value_code, d.value_length);
  return AllocStringArray(d.var_id, DeclareTextBuffer, length) != 0 ? -1 : 0;
}

void ResetVarDeclare() {
  std::free(DeclareTextBuffer);
  DeclareTextBuffer = nullptr;
}
