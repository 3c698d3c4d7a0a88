/*
 * Writes the empty answer into a script variable's element, choosing the setter by the variable's
 * type.
 */
#include "shell/command_results.h"

#include "script/vars/variables.h"

bool IsStringVariable(const ArgVarRefRecord& ref) {
  const VarRecord* var = GetVarRecord(ref.var_id);
  return var && var->type == kVarTypeString;
}

void StoreNoAnswer(const ArgVarRefRecord& ref) {
  const VarRecord* var = GetVarRecord(ref.var_id);
  // An id without a variable record is passed over, as there is no type to choose by.
  if (!var) return;
  if (var->type == kVarTypeString) {
    StoreStringElement(ref.var_id, ref.element, "");
  } else if (var->type == kVarTypeFloat) {
    SetArrayElementFloat(ref.var_id, ref.element, 0.0);
  } else {
    SetArrayElementInt(ref.var_id, ref.element, 0);
  }
}
