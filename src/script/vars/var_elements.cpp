// Element readers and writers: how every command reads variables and stores its results.
#include <cstdlib>
#include <cstring>

#include "platform/memory_budget.h"
#include "script/commands/system_vars_iface.h"
#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/vars/variables.h"

namespace {

// Reads and writes single elements of variables, bounded by the record's element count. Each
// access first finds its record through RecordFor; reads then split by id, system variables going
// to the engine's readers and user variables to the array of their type. Number writes convert to
// the variable's type, while text writes meet in StoreStringValue, which keeps each text's
// capacity and its memory charge in step. A system text takes both paths: it is stored into the
// record, then read back.
constexpr int32_t kErrNoMemory = 100010;
constexpr int32_t kErrWrongType = 101140;

// The record when `element` lies inside the variable, else null. A variable holds storage for
// exactly its element count of its current type, so an element inside always has storage.
VarRecord* RecordFor(uint32_t var_id, int64_t element) {
  VarRecord* rec = GetVarRecord(var_id);
  // An emptied variable has a count of 0, so even element 0 is refused here.
  if (rec == nullptr || element < 0 || element >= rec->element_count) return nullptr;
  return rec;
}

// Work buffer for texts produced by the system-variable reader.
char SystemTextBuffer[4096];

}  // namespace

int64_t GetIntegerElement(uint32_t var_id, int64_t element) {
  const VarRecord* rec = RecordFor(var_id, element);
  if (rec == nullptr) return 0;
  if (var_id < kFirstUserVarId) return GetSystemInteger(var_id, element);
  // The null test matters because ComputeElementCount can set a count while no storage is
  // attached.
  return rec->type == kVarTypeInt && rec->ints != nullptr ? rec->ints[element] : 0;
}

double GetFloatElement(uint32_t var_id, int64_t element) {
  const VarRecord* rec = RecordFor(var_id, element);
  if (rec == nullptr) return 0.0;
  if (var_id < kFirstUserVarId) return GetSystemFloat(var_id, element);
  return rec->type == kVarTypeFloat && rec->floats != nullptr ? rec->floats[element] : 0.0;
}

const char* GetStringElement(uint32_t var_id, int64_t element) {
  const VarRecord* rec = RecordFor(var_id, element);
  if (rec == nullptr || rec->type != kVarTypeString || rec->strings == nullptr) return nullptr;
  if (var_id < kFirstUserVarId) {
    GetSystemStringVariable(var_id, element, SystemTextBuffer);
    // The forced NUL bounds the strlen in StoreStringElement, so a system text has at most 4095
    // bytes.
    SystemTextBuffer[sizeof SystemTextBuffer - 1] = '\0';
    if (StoreStringElement(var_id, element, SystemTextBuffer) != 0) return nullptr;
  }
  // The pointer is fetched only now, since the store above may have replaced the element's buffer.
  return rec->strings[element];
}

int SetArrayElementInt(uint32_t var_id, int64_t element, int64_t value) {
  VarRecord* rec = RecordFor(var_id, element);
  if (rec == nullptr) return -1;
  if (rec->type == kVarTypeInt && rec->ints != nullptr) {
    rec->ints[element] = value;
  } else if (rec->type == kVarTypeFloat && rec->floats != nullptr) {
    // Integers beyond 2^53 may be rounded: 9007199254740993 is stored as 9007199254740992.
    rec->floats[element] = static_cast<double>(value);
  } else {
    RaiseScriptError(kErrWrongType, 1);
  }
  return 0;
}

int SetArrayElementFloat(uint32_t var_id, int64_t element, double value) {
  VarRecord* rec = RecordFor(var_id, element);
  if (rec == nullptr) return -1;
  if (rec->type == kVarTypeInt && rec->ints != nullptr) {
    // A plain cast of a NaN or of a value outside the 64-bit range would be undefined in C++.
    rec->ints[element] = DoubleToInt64(value);
  } else if (rec->type == kVarTypeFloat && rec->floats != nullptr) {
    rec->floats[element] = value;
  } else {
    RaiseScriptError(kErrWrongType, 1);
  }
  return 0;
}

int StoreStringValue(uint32_t var_id, int64_t element, const char* text, uint32_t length) {
  VarRecord* rec = RecordFor(var_id, element);
  if (rec == nullptr) return -1;
  if (rec->type != kVarTypeString || rec->strings == nullptr) return RaiseScriptError(kErrWrongType, 1);
  length = SjisFitLength(text, length, kVarMaxStringCapacity - 1);
  char* target = rec->strings[element];
  // A buffer grows but does not shrink here. With "hello" stored at capacity 6, "hi" needs 3 bytes
  // and reuses it, while an 11-byte text needs 12 and gets a new buffer.
  if (rec->capacities[element] < length + 1) {
    // A fresh buffer: `text` may be this element's own text.
    if (!ChargeScriptMemory(VarTextCharge(length + 1))) return RaiseScriptError(kErrNoMemory, 1);
    char* grown = static_cast<char*>(std::malloc(length + 1));
    if (grown == nullptr) {
      RefundScriptMemory(VarTextCharge(length + 1));
      return RaiseScriptError(kErrNoMemory, 1);
    }
    std::memcpy(grown, text, length);
    grown[length] = '\0';
    // The refund is worked out from the old capacity, so it must come before the new one is
    // recorded below.
    RefundScriptMemory(VarTextCharge(rec->capacities[element]));
    std::free(target);
    rec->strings[element] = grown;
    rec->capacities[element] = static_cast<uint16_t>(length + 1);
    return 0;
  }
  // The source may overlap the target when a text is stored into its own element, hence memmove.
  std::memmove(target, text, length);
  target[length] = '\0';
  return 0;
}

int StoreStringElement(uint32_t var_id, int64_t element, const char* text) {
  const size_t length = std::strlen(text);
  // The bound is one byte above what fits, so that StoreStringValue still sees an overlong text
  // and cuts it at a character boundary; cutting to 65534 here could split a two-byte character.
  const uint32_t bounded = length > kVarMaxStringCapacity ? kVarMaxStringCapacity : static_cast<uint32_t>(length);
  return StoreStringValue(var_id, element, text, bounded);
}
