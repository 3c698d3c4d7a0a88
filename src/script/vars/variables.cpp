// The variable table, element counts and the storage allocators.
#include "script/vars/variables.h"

#include <cstdlib>
#include <cstring>

#include "platform/memory_budget.h"
#include "script/errors/error_report.h"

// Owns the variable table and the life of each variable's storage. A declaration stores its sizes
// in the record, then an allocator turns them into a checked element count, drops the old storage,
// charges the memory budget and attaches a filled array. A resize instead builds the new array
// beside the old one and carries the kept elements over. Refunds are recomputed from element
// counts and text capacities, so these must still describe the held storage when it is freed.
// VarShapeGeneration is raised when storage is released or resized, or when the table changes.
VarRecord** VarRecordTable;
uint32_t VarRecordCount;
uint32_t VarShapeGeneration;

namespace {

constexpr int32_t kErrNoMemory = 100010;
constexpr int32_t kErrTooManyElements = 101100;
constexpr int32_t kErrBadSize = 101110;

void FreeStrings(VarRecord* rec) {
  if (rec->strings != nullptr) {
    // Mirrors what was charged, using current capacities because texts may have grown since. Three
    // texts of capacity 6 give 3 * 10 + 3 * 32 = 126 bytes where pointers are 8 bytes.
    uint64_t held = static_cast<uint64_t>(rec->element_count) * kVarStringSlotBytes;
    for (int64_t i = 0; i < rec->element_count; ++i) {
      held += VarTextCharge(rec->capacities[i]);
      std::free(rec->strings[i]);
    }
    RefundScriptMemory(held);
  }
  std::free(rec->strings);
  std::free(rec->capacities);
  rec->strings = nullptr;
  rec->capacities = nullptr;
}

// Releases all storage; the record keeps type and sizes with a count of 0 (nothing can be read).
void FreeStorage(VarRecord* rec) {
  ++VarShapeGeneration;
  FreeStrings(rec);
  // One term serves both number types: only the current type has storage, and both use 8 bytes an
  // element.
  if (rec->ints != nullptr || rec->floats != nullptr) {
    RefundScriptMemory(static_cast<uint64_t>(rec->element_count) * kVarNumberBytes);
  }
  std::free(rec->ints);
  std::free(rec->floats);
  rec->ints = nullptr;
  rec->floats = nullptr;
  // Cleared last, because both refunds above multiply by the old count.
  rec->element_count = 0;
}

// The element count the sizes give, or -1 after reporting why they give none. The product is
// checked at every step, so it never overflows.
int64_t CountFromSizes(const VarRecord* rec) {
  int64_t count = 1;
  bool too_many = false;
  const int dims = rec->dim_count < 0 ? 0 : (rec->dim_count > kVarMaxDims ? kVarMaxDims : rec->dim_count);
  for (int k = 0; k < dims; ++k) {
    // Read as signed, a stored 0xFFFFFFFF is -1 and is reported as a bad size, not as too many
    // elements.
    const int64_t size = static_cast<int32_t>(rec->dims[k]);
    if (size < 1) {
      RaiseScriptError(kErrBadSize, 1);
      return -1;
    }
    // Once the limit is passed the loop goes on only to check the remaining sizes, so a bad size
    // wins: 5000000 by 0 reports 101110, not 101100.
    if (!too_many) {
      // Dividing the limit avoids forming a product that is too large. For 2000 by 2000 the
      // quotient is 2000 and the count of 2000 passes, giving exactly 4000000; for 2000 by 3000 it
      // is 1333 and the count is refused.
      if (count > kVarMaxElements / size) {
        too_many = true;
      } else {
        count *= size;
      }
    }
  }
  if (too_many || count > kVarMaxElements) {
    RaiseScriptErrorF(kErrTooManyElements, 1, static_cast<int64_t>(kVarMaxElements));
    return -1;
  }
  return count;
}

// Starts a typed allocation: the new type, a fresh count, no storage of any earlier type.
// Returns the count, or -1 (reported) leaving the variable without storage.
int64_t BeginAlloc(VarRecord* rec, int8_t type) {
  rec->type = type;
  const int64_t count = CountFromSizes(rec);
  // The old storage goes before the new is charged, so the two are not held together. The count
  // stays 0 until the caller attaches its array, which leaves an empty variable of the new type if
  // memory is refused.
  FreeStorage(rec);
  if (count < 0) return -1;
  return count;
}

}  // namespace

int CreateVarRecordTable(uint32_t count) {
  if (count == 0 || count > kVarMaxCount) return -2;
  // The old table is gone before the new one is allocated, so a failure below leaves no table at
  // all, whereas a refused count above leaves the old one in place.
  ResetVariables();
  VarRecord** table = static_cast<VarRecord**>(std::calloc(count, sizeof(VarRecord*)));
  // All records share one block whose start is table[0]; ResetVariables relies on this to free
  // them with a single call.
  VarRecord* records = static_cast<VarRecord*>(std::calloc(count, sizeof(VarRecord)));
  if (table == nullptr || records == nullptr) {
    std::free(table);
    std::free(records);
    return RaiseError(kErrNoMemory, 1);
  }
  for (uint32_t i = 0; i < count; ++i) table[i] = &records[i];
  VarRecordTable = table;
  VarRecordCount = count;
  ++VarShapeGeneration;
  return 0;
}

void ResetVariables() {
  if (VarRecordTable != nullptr) {
    // Element storage must go first, while the records that point to it still exist.
    for (uint32_t i = 0; i < VarRecordCount; ++i) FreeStorage(VarRecordTable[i]);
    std::free(VarRecordTable[0]);  // the records are one block
    std::free(VarRecordTable);
  }
  VarRecordTable = nullptr;
  VarRecordCount = 0;
  ++VarShapeGeneration;
}

int SetVariableShape(uint32_t var_id, int8_t type, uint8_t dim_count, const uint32_t* sizes) {
  VarRecord* rec = GetVarRecord(var_id);
  if (rec == nullptr || dim_count > kVarMaxDims) return -1;
  // The allocator that follows makes fresh storage; until then nothing may be read through the new shape.
  FreeStorage(rec);
  rec->type = type;
  rec->dim_count = static_cast<int8_t>(dim_count);
  // Sizes past dim_count are zeroed so that none survive from an earlier declaration with more
  // dimensions.
  for (int k = 0; k < kVarMaxDims; ++k) rec->dims[k] = k < dim_count ? sizes[k] : 0;
  return 0;
}

int SetVariableSizes(uint32_t var_id, uint8_t dim_count, const uint32_t* sizes) {
  VarRecord* rec = GetVarRecord(var_id);
  if (rec == nullptr || dim_count > kVarMaxDims) return -1;
  // Unlike SetVariableShape this leaves the storage alone, so until the allocator runs the sizes
  // may describe more elements than exist; element_count remains the bound for reads.
  rec->dim_count = static_cast<int8_t>(dim_count);
  for (int k = 0; k < kVarMaxDims; ++k) rec->dims[k] = k < dim_count ? sizes[k] : 0;
  return 0;
}

int ComputeElementCount(uint32_t var_id) {
  VarRecord* rec = GetVarRecord(var_id);
  if (rec == nullptr) return -1;
  const int64_t count = CountFromSizes(rec);
  if (count < 0) return -1;
  // Only the count changes: nothing is allocated, charged or freed here.
  rec->element_count = count;
  return 0;
}

int AllocIntArray(uint32_t var_id, int64_t value) {
  VarRecord* rec = GetVarRecord(var_id);
  if (rec == nullptr) return -1;
  const int64_t count = BeginAlloc(rec, kVarTypeInt);
  if (count < 0) return -1;
  const uint64_t bytes = static_cast<uint64_t>(count) * kVarNumberBytes;
  // The charge comes before the allocation, so the failure path after malloc has to give it back.
  if (!ChargeScriptMemory(bytes)) return RaiseScriptError(kErrNoMemory, 1);
  int64_t* ints = static_cast<int64_t*>(std::malloc(static_cast<size_t>(count) * sizeof(int64_t)));
  if (ints == nullptr) {
    RefundScriptMemory(bytes);
    return RaiseScriptError(kErrNoMemory, 1);
  }
  for (int64_t i = 0; i < count; ++i) ints[i] = value;
  // The array is attached only when filled, together with its count, so the record does not expose
  // unset elements.
  rec->ints = ints;
  rec->element_count = count;
  return 0;
}

int AllocFloatArray(uint32_t var_id, double value) {
  VarRecord* rec = GetVarRecord(var_id);
  if (rec == nullptr) return -1;
  const int64_t count = BeginAlloc(rec, kVarTypeFloat);
  if (count < 0) return -1;
  const uint64_t bytes = static_cast<uint64_t>(count) * kVarNumberBytes;
  if (!ChargeScriptMemory(bytes)) return RaiseScriptError(kErrNoMemory, 1);
  double* floats = static_cast<double*>(std::malloc(static_cast<size_t>(count) * sizeof(double)));
  if (floats == nullptr) {
    RefundScriptMemory(bytes);
    return RaiseScriptError(kErrNoMemory, 1);
  }
  for (int64_t i = 0; i < count; ++i) floats[i] = value;
  rec->floats = floats;
  rec->element_count = count;
  return 0;
}

// Makes `count` string elements, each a copy of text (already bounded) with its own capacity.
// Returns -1 (reported) and frees what it made when memory runs out; the whole is charged first, so
// a declaration larger than the budget allows allocates nothing.
static int FillStrings(VarRecord* rec, int64_t count, const char* text, uint32_t length) {
  // For 1000 copies of "abc" each text has capacity 4 and is charged 32 bytes, so with 8-byte
  // pointers the total is 1000 * (10 + 32) = 42000.
  const uint64_t bytes = static_cast<uint64_t>(count) * (kVarStringSlotBytes + VarTextCharge(length + 1));
  if (!ChargeScriptMemory(bytes)) return RaiseScriptError(kErrNoMemory, 1);
  // Zeroed pointers let the cleanup below run over the full count, since freeing the entries not
  // yet made does nothing.
  char** strings = static_cast<char**>(std::calloc(static_cast<size_t>(count), sizeof(char*)));
  uint16_t* capacities = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(count), sizeof(uint16_t)));
  bool ok = strings != nullptr && capacities != nullptr;
  for (int64_t i = 0; ok && i < count; ++i) {
    strings[i] = static_cast<char*>(std::malloc(length + 1));
    if (strings[i] == nullptr) {
      ok = false;
      break;
    }
    std::memcpy(strings[i], text, length);
    strings[i][length] = '\0';
    capacities[i] = static_cast<uint16_t>(length + 1);
  }
  if (!ok) {
    if (strings != nullptr) {
      for (int64_t i = 0; i < count; ++i) std::free(strings[i]);
    }
    std::free(strings);
    std::free(capacities);
    RefundScriptMemory(bytes);
    return RaiseScriptError(kErrNoMemory, 1);
  }
  rec->strings = strings;
  rec->capacities = capacities;
  rec->element_count = count;
  return 0;
}

int AllocStringArray(uint32_t var_id, const char* text, uint32_t length) {
  VarRecord* rec = GetVarRecord(var_id);
  if (rec == nullptr) return -1;
  const int64_t count = BeginAlloc(rec, kVarTypeString);
  if (count < 0) return -1;
  // The text is read after BeginAlloc has freed the variable's storage, so it must not point into
  // that variable. The limit of 65534 leaves room for the NUL and keeps length + 1 within the
  // 16-bit capacity.
  const uint32_t fit = SjisFitLength(text, length, kVarMaxStringCapacity - 1);
  return FillStrings(rec, count, text, fit);
}

int ReallocVariableStorage(uint32_t var_id, int64_t n) {
  VarRecord* rec = GetVarRecord(var_id);
  if (rec == nullptr) return -1;
  if (rec->type != kVarTypeInt && rec->type != kVarTypeFloat && rec->type != kVarTypeString) return 0;
  if (n < 1 || n > kVarMaxElements) {
    // No storage can hold it: the variable is left empty, as a size of 0 would leave it.
    FreeStorage(rec);
    // The requested size is kept in the record, clamped rather than wrapped: a plain cast would
    // turn 2^32 + 5 into 5.
    rec->dims[0] = static_cast<uint32_t>(n < 0 ? 0 : (n > int64_t{UINT32_MAX} ? int64_t{UINT32_MAX} : n));
    if (n < 1) return RaiseScriptError(kErrBadSize, 1);
    return RaiseScriptErrorF(kErrTooManyElements, 1, static_cast<int64_t>(kVarMaxElements));
  }
  const int64_t old = rec->element_count;
  // Elements below keep survive. Out of memory, each branch returns before touching the record, so
  // the variable stays as it was.
  const int64_t keep = old < n ? old : n;
  const size_t count = static_cast<size_t>(n);
  // The new storage is charged whole while the old is still held; the old is refunded once freed.
  if (rec->type == kVarTypeInt) {
    const uint64_t bytes = static_cast<uint64_t>(n) * kVarNumberBytes;
    if (!ChargeScriptMemory(bytes)) return RaiseScriptError(kErrNoMemory, 1);
    int64_t* fresh = static_cast<int64_t*>(std::calloc(count, sizeof(int64_t)));
    if (fresh == nullptr) {
      RefundScriptMemory(bytes);
      return RaiseScriptError(kErrNoMemory, 1);
    }
    if (keep > 0 && rec->ints != nullptr) std::memcpy(fresh, rec->ints, static_cast<size_t>(keep) * sizeof(int64_t));
    // Refunded only if an array was held, as a count without storage was not charged.
    if (rec->ints != nullptr) RefundScriptMemory(static_cast<uint64_t>(old) * kVarNumberBytes);
    std::free(rec->ints);
    rec->ints = fresh;
  } else if (rec->type == kVarTypeFloat) {
    const uint64_t bytes = static_cast<uint64_t>(n) * kVarNumberBytes;
    if (!ChargeScriptMemory(bytes)) return RaiseScriptError(kErrNoMemory, 1);
    // calloc's zero bytes are 0.0.
    double* fresh = static_cast<double*>(std::calloc(count, sizeof(double)));
    if (fresh == nullptr) {
      RefundScriptMemory(bytes);
      return RaiseScriptError(kErrNoMemory, 1);
    }
    if (keep > 0 && rec->floats != nullptr) std::memcpy(fresh, rec->floats, static_cast<size_t>(keep) * sizeof(double));
    if (rec->floats != nullptr) RefundScriptMemory(static_cast<uint64_t>(old) * kVarNumberBytes);
    std::free(rec->floats);
    rec->floats = fresh;
  } else {
    // Kept texts move by pointer and carry their charge with them, so only the new slots and the
    // added empty texts are charged. Growing from 3 to 5 charges 5 * 10 + 2 * 32 = 114 bytes with
    // 8-byte pointers, and the 3 old slots are refunded later.
    const uint64_t bytes =
        static_cast<uint64_t>(n) * kVarStringSlotBytes + static_cast<uint64_t>(n - keep) * VarTextCharge(1);
    if (!ChargeScriptMemory(bytes)) return RaiseScriptError(kErrNoMemory, 1);
    char** strings = static_cast<char**>(std::calloc(count, sizeof(char*)));
    uint16_t* capacities = static_cast<uint16_t*>(std::calloc(count, sizeof(uint16_t)));
    bool ok = strings != nullptr && capacities != nullptr;
    for (int64_t i = keep; ok && i < n; ++i) {
      strings[i] = static_cast<char*>(std::calloc(1, 1));
      if (strings[i] == nullptr) ok = false;
      capacities[i] = 1;
    }
    if (!ok) {
      if (strings != nullptr) {
        // Starts at keep because the lower entries are still null here; the old texts belong to
        // the record until the copy below.
        for (int64_t i = keep; i < n; ++i) std::free(strings[i]);
      }
      std::free(strings);
      std::free(capacities);
      RefundScriptMemory(bytes);
      return RaiseScriptError(kErrNoMemory, 1);
    }
    if (keep > 0) {
      std::memcpy(strings, rec->strings, static_cast<size_t>(keep) * sizeof(char*));
      std::memcpy(capacities, rec->capacities, static_cast<size_t>(keep) * sizeof(uint16_t));
    }
    uint64_t freed = static_cast<uint64_t>(old) * kVarStringSlotBytes;
    // Only texts cut off by shrinking are freed. Those below keep are now owned by the new array,
    // and freeing them would leave it with dangling pointers.
    for (int64_t i = keep; i < old; ++i) {
      freed += VarTextCharge(rec->capacities[i]);
      std::free(rec->strings[i]);
    }
    if (rec->strings != nullptr) RefundScriptMemory(freed);
    std::free(rec->strings);
    std::free(rec->capacities);
    rec->strings = strings;
    rec->capacities = capacities;
  }
  // Only the first size is updated, which is why the caller must pass a one-dimensional variable.
  rec->dims[0] = static_cast<uint32_t>(n);
  rec->element_count = n;
  // Raised even if the count is unchanged, because the arrays have moved and element pointers
  // taken earlier are stale.
  ++VarShapeGeneration;
  return 0;
}
