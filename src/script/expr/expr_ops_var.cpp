// The general variable readers and array subscripts (plain variable reads and references are inline
// in expr_ops_inline.h).
#include "script/commands/system_vars_iface.h"
#include "script/expr/expr_internal.h"
#include "script/expr/expr_ops.h"
#include "script/vars/variables.h"

namespace {

using expr_inline::OperandVarId;
using expr_inline::RecordReference;

// Every id that names a record can be read; a user id without one (and any id beyond the table)
// names no variable.
int CheckVariable(uint32_t id) {
  if (GetVarRecord(id) == nullptr) return RaiseScriptError(kErrNoSuchVariable, 1);
  return 0;
}

// True at the outermost level of a declaration, where the named variable may have no record yet.
// Inside a subscript, such as a size expression, variables must exist.
bool DeclaringOutside() { return ExprState.declare_mode != 0 && ExprState.subscript_depth == 0; }

// Reads a string element into entry n.
int ReadStringInto(uint32_t id, int64_t element, uint16_t n) {
  if (id < kFirstUserVarId) {
    char* buffer = ExprTakeStringSlot(n);
    if (buffer == nullptr) return -1;
    GetSystemStringVariable(id, element, buffer);
    buffer[kExprStringSize - 1] = '\0';
    return 0;
  }
  const char* text = GetStringElement(id, element);
  return ExprPushString(n, text != nullptr ? text : "");
}

}  // namespace

// Writes the entry but leaves ExprState.depth alone; the caller raises the depth after success, so
// a failed read adds no entry.
int ReadVariableAsInt(uint32_t var_id, int64_t element, uint16_t entry) {
  const VarRecord* rec = GetVarRecord(var_id);
  if (rec == nullptr) return RaiseScriptError(kErrNoSuchVariable, 1);
  switch (rec->type) {
    case kVarTypeInt: ExprSetInt(entry, GetIntegerElement(var_id, element)); return 0;
    case kVarTypeFloat: ExprSetInt(entry, DoubleToInt64(GetFloatElement(var_id, element))); return 0;
    case kVarTypeString: return ReadStringInto(var_id, element, entry);
    default:
      ExprSetInt(entry, 0);  // declared without storage, or not yet declared
      return 0;
  }
}

int ReadVariableAsFloat(uint32_t var_id, int64_t element, uint16_t entry) {
  const VarRecord* rec = GetVarRecord(var_id);
  if (rec == nullptr) return RaiseScriptError(kErrNoSuchVariable, 1);
  switch (rec->type) {
    case kVarTypeInt: ExprSetFloat(entry, static_cast<double>(GetIntegerElement(var_id, element))); return 0;
    case kVarTypeFloat: ExprSetFloat(entry, GetFloatElement(var_id, element)); return 0;
    // A string stays a string in double context too; no numeric conversion happens here.
    case kVarTypeString: return ReadStringInto(var_id, element, entry);
    default: ExprSetFloat(entry, 0.0); return 0;
  }
}

// Opens a subscript level. The 0 pushed at the base reserves the entry that the element's value
// later overwrites, and the indices stack up above it.
int ExprOpArrayBegin() {
  uint32_t id = 0;
  if (OperandVarId(&id) != 0) return -1;
  RecordReference(id);
  if (!DeclaringOutside() && CheckVariable(id) != 0) return -1;
  const int8_t sd = ExprState.subscript_depth;
  if (sd >= kExprMaxSubscripts || ExprState.depth >= kExprMaxSubscriptBase) return ExprBadBytecode();
  ExprState.subscript_base[sd] = static_cast<uint8_t>(ExprState.depth);
  ExprState.subscript_var[sd] = id;
  if (ExprPushNumber(0, 0.0) != 0) return -1;
  // The level is counted last, so a failed push leaves no half-open subscript.
  ExprState.subscript_depth = static_cast<int8_t>(sd + 1);
  return 0;
}

// Closes the innermost level: the entries above its base are the indices. With base 4 and depth 7,
// entries 5 and 6 give a count of 2.
int ExprOpSubscriptEnd() {
  if (ExprState.subscript_depth <= 0) return ExprBadBytecode();
  const int8_t sd = static_cast<int8_t>(ExprState.subscript_depth - 1);
  ExprState.subscript_depth = sd;
  const uint32_t base = ExprState.subscript_base[sd];
  const uint32_t id = ExprState.subscript_var[sd];
  if (ExprState.depth < base + 1) return ExprBadBytecode();
  const uint32_t count = ExprState.depth - base - 1u;
  if (count > kExprMaxIndices) return ExprBadBytecode();
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t e = base + 1 + k;
    if (ExprState.string_slot[e] != 0) return RaiseScriptError(kErrOperandType, 1);
    // Indices come from the integer part even when the expression runs in double context.
    ExprState.index_list[k] = ExprState.ints[e];
  }
  ExprState.index_count = static_cast<int8_t>(count);
  RecordReference(id);

  // The outermost subscript of a declaration gives the sizes; the declaration command reads them.
  if (ExprState.declare_mode != 0 && sd == 0) return 0;

  const VarRecord* rec = GetVarRecord(id);
  if (rec == nullptr) return RaiseScriptError(kErrNoSuchVariable, 1);
  // One index per dimension: a missing index is as much outside its dimension as a wrong one.
  if (count != static_cast<uint32_t>(rec->dim_count)) return RaiseScriptError(kErrIndexOutOfRange, 1);
  // Row-major offset, the last index varying fastest: with dims 3 and 4, indices 2 and 1 give 0 *
  // 3 + 2 = 2, then 2 * 4 + 1 = 9.
  uint64_t flat = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const int64_t index = ExprState.index_list[k];
    if (index < 0 || index >= static_cast<int64_t>(rec->dims[k])) return RaiseScriptError(kErrIndexOutOfRange, 1);
    flat = flat * rec->dims[k] + static_cast<uint64_t>(index);
  }
  ExprLastRef.element = static_cast<int64_t>(flat);

  // Drops the indices and the placeholder first, so the value lands in the base entry; if the read
  // fails, the depth stays at the base.
  ExprState.depth = static_cast<uint16_t>(base);
  // A nested element serves as an index of the enclosing subscript, which reads the integer part,
  // so sd > 0 takes the integer reader in double mode too.
  const bool int_reader = ExprState.mode == kExprModeInt || ExprState.mode == kExprModeString || sd > 0;
  const int r = int_reader ? ReadVariableAsInt(id, ExprLastRef.element, static_cast<uint16_t>(base))
                           : ReadVariableAsFloat(id, ExprLastRef.element, static_cast<uint16_t>(base));
  if (r != 0) return -1;
  ExprState.depth = static_cast<uint16_t>(base + 1);
  return 0;
}

int ExprOpDenied() {
  ExprDeniedFlag = 1;
  return -1;
}
