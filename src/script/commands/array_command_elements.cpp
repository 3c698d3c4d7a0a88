// Resizing one-dimensional arrays and inserting or deleting one element.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/memory_budget.h"
#include "platform/text_sjis.h"
#include "script/commands/array_command_internal.h"
#include "script/errors/error_report.h"
#include "script/vars/assign_op.h"
#include "script/vars/variables.h"

namespace {

constexpr int32_t kErrNoMemory = 100010;
constexpr int32_t kErrTooManyElements = 101100;

enum ElementKeyword : uint32_t { kA = 0, kResize = 13, kInsert = 14, kDelete = 15 };

// The notices of this command are boxes, not numbered errors: the engine goes on.
int Notice(const char* utf8) {
  ErrorBox("", Utf8ToCp932(utf8).c_str());
  return -1;
}

// Makes element i blank (0, 0.0 or an empty text).
int Blank(VarRecord* rec, int64_t i) {
  if (rec->type == kVarTypeInt) {
    rec->ints[i] = 0;
  } else if (rec->type == kVarTypeFloat) {
    rec->floats[i] = 0.0;
  } else if (rec->type == kVarTypeString) {
    rec->strings[i][0] = '\0';
  }
  return 0;
}

// Moves elements [from, from + n) to [from + shift, ...) with shift = +1 or -1; the element that is
// overwritten at the far end is lost (its text freed) and the one left behind becomes blank.
int Shift(VarRecord* rec, int64_t from, int64_t n, int shift) {
  if (n <= 0) return 0;
  const int64_t to = from + shift;
  const int64_t vacated = shift > 0 ? from : from + n - 1;
  if (rec->type == kVarTypeInt) {
    std::memmove(rec->ints + to, rec->ints + from, static_cast<size_t>(n) * sizeof *rec->ints);
  } else if (rec->type == kVarTypeFloat) {
    std::memmove(rec->floats + to, rec->floats + from, static_cast<size_t>(n) * sizeof *rec->floats);
  } else if (rec->type == kVarTypeString) {
    // The vacated slot gets a fresh empty text before anything moves, so a failure changes nothing.
    if (!ChargeScriptMemory(VarTextCharge(1))) return RaiseScriptError(kErrNoMemory, 1);
    char* empty = static_cast<char*>(std::malloc(1));
    if (empty == nullptr) {
      RefundScriptMemory(VarTextCharge(1));
      return RaiseScriptError(kErrNoMemory, 1);
    }
    empty[0] = '\0';
    const int64_t lost = shift > 0 ? from + n : from - 1;
    RefundScriptMemory(VarTextCharge(rec->capacities[lost]));
    std::free(rec->strings[lost]);
    std::memmove(rec->strings + to, rec->strings + from, static_cast<size_t>(n) * sizeof *rec->strings);
    std::memmove(rec->capacities + to, rec->capacities + from, static_cast<size_t>(n) * sizeof *rec->capacities);
    rec->strings[vacated] = empty;
    rec->capacities[vacated] = 1;
    return 0;
  } else {
    return 0;
  }
  return Blank(rec, vacated);
}

bool HasStorage(const VarRecord* rec) {
  switch (rec->type) {
    case kVarTypeInt: return rec->ints != nullptr;
    case kVarTypeFloat: return rec->floats != nullptr;
    case kVarTypeString: return rec->strings != nullptr;
    default: return false;
  }
}

int Resize(VarRecord* rec, uint32_t var_id) {
  if (rec == nullptr || rec->dim_count != 1) {
    return Notice("配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。");
  }
  const int64_t current = rec->dims[0];
  const int64_t size = ApplyAssignOp(ArgAssignOp(kResize), current, ArgIntValue(kResize));
  if (size < 1) return Notice("変更後の配列サイズが不正です。");
  // Refused before the storage is touched: the array keeps its elements.
  if (size > kVarMaxElements) return RaiseScriptErrorF(kErrTooManyElements, 1, kVarMaxElements);
  if (size == current) return 0;
  return ReallocVariableStorage(var_id, size);
}

int Insert(VarRecord* rec) {
  if (rec == nullptr || rec->dim_count != 1) {
    return Notice("配列挿入処理をしようとしましたが、この変数は１次元配列ではありません。");
  }
  const int64_t n = rec->element_count;
  const int64_t i = ArgIntValue(kInsert);
  if (i < 0 || n < 1 || !HasStorage(rec)) return 0;
  if (i >= n - 1) return Blank(rec, n - 1);
  return Shift(rec, i, n - 1 - i, 1);
}

int Delete(VarRecord* rec) {
  if (rec == nullptr || rec->dim_count != 1) {
    return Notice("配列削除処理をしようとしましたが、この変数は１次元配列ではありません。");
  }
  const int64_t n = rec->element_count;
  const int64_t i = ArgIntValue(kDelete);
  if (i < 0 || i >= n || !HasStorage(rec)) return 0;
  if (i == n - 1) return Blank(rec, n - 1);
  return Shift(rec, i + 1, n - 1 - i, -1);
}

}  // namespace

int ArrayEditElements() {
  const uint32_t a = ArrayEditRef(kA).var_id;
  if (ArgGiven(kResize) && Resize(GetVarRecord(a), a) != 0) return -1;
  if (ArgGiven(kInsert) && Insert(GetVarRecord(a)) != 0) return -1;
  if (ArgGiven(kDelete) && Delete(GetVarRecord(a)) != 0) return -1;
  return 0;
}
