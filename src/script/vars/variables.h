// Script variables: typed arrays (a scalar is one element) found by variable id. Ids below 1000 are
// system variables: their records give type and dimensions, their values come from the engine state
// (system_vars_iface.h). Used only by the thread that runs the script passes.
#pragma once
#include <cstdint>

constexpr int kVarMaxDims = 8;
constexpr int64_t kVarMaxElements = 4000000;
constexpr uint32_t kFirstUserVarId = 1000;
// Variable ids are 16 bits wide in the bytecode and the declaration file.
constexpr uint32_t kVarMaxCount = 65536;
// A string element's capacity is 16 bits: at most 65534 bytes of text and the NUL.
constexpr uint32_t kVarMaxStringCapacity = 65535;

// Variable storage is charged to the script memory budget (platform/memory_budget.h) before it is
// allocated and refunded when it is freed; a refused charge fails as the allocation would (100010).
// Numbers: 8 bytes an element. Strings: a pointer and a capacity an element, and each text as the
// heap holds it: its capacity with the heap's 8-byte header in 16-byte steps, at least 32 bytes.
constexpr uint64_t kVarNumberBytes = 8;
constexpr uint64_t kVarStringSlotBytes = sizeof(char*) + sizeof(uint16_t);
inline uint64_t VarTextCharge(uint32_t capacity) {
  const uint64_t held = (uint64_t{capacity} + 8 + 15) / 16 * 16;
  return held < 32 ? 32 : held;
}

enum VarType : int8_t {
  kVarTypeNone = 0,
  kVarTypeInt = 1,
  kVarTypeFloat = 2,
  kVarTypeString = 3,
};

struct VarRecord {
  int8_t type;                 // VarType
  int8_t dim_count;            // 0 scalar, else 1..8
  uint32_t dims[kVarMaxDims];  // sizes beyond dim_count are 0
  int64_t element_count;       // product of the sizes (1 for a scalar); 0 while without storage
  int64_t* ints;
  double* floats;
  char** strings;        // one heap text per element, NUL-terminated, never null
  uint16_t* capacities;  // bytes allocated per text, NUL included
};

// Indexed by variable id; every entry points at a zeroed record at creation. Only the storage of the
// current type is kept: a declaration with another type releases the earlier storage.
extern VarRecord** VarRecordTable;
extern uint32_t VarRecordCount;
// Changes whenever a record's type, sizes or storage may have changed, or the table was replaced
// (declaration, resize, load, reset). Compiled expressions that hold element pointers check it.
extern uint32_t VarShapeGeneration;

// Creates the table with `count` zeroed records (the variable-count file's V + 1).
// 0; -1 no memory (100010 raised); -2 count is 0 or above kVarMaxCount (not reported).
int CreateVarRecordTable(uint32_t count);
// Frees every record, its storage and the table (tests, and before a new table is created).
void ResetVariables();
// The record of `var_id`, or null when the id is beyond the table.
inline VarRecord* GetVarRecord(uint32_t var_id) { return var_id < VarRecordCount ? VarRecordTable[var_id] : nullptr; }

// Sets type, dimension count and sizes (sizes beyond `dim_count` cleared) before an allocator fills
// the storage; the loader of the declaration file uses it. -1 (nothing changed, not reported) when
// the id is beyond the table or dim_count is above 8.
int SetVariableShape(uint32_t var_id, int8_t type, uint8_t dim_count, const uint32_t* sizes);

// Stores a declaration's dimension count and sizes and keeps the type, storage and element count:
// a declaration's initial value is evaluated after this, and element reads stay bounded by the old
// count. -1 as for SetVariableShape.
int SetVariableSizes(uint32_t var_id, uint8_t dim_count, const uint32_t* sizes);

// Element count from the sizes (each as signed 32-bit, product in 64 bits, checked per step so that
// it never overflows). A size below 1: 101110; above 4,000,000 elements: 101100. Both severity 1 with
// the script location; -1 and the count unchanged.
int ComputeElementCount(uint32_t var_id);
// Set the type, compute the count and fill fresh storage with the initial value. 0 or -1 (reported).
// On a count error the variable is left without storage (count 0), so nothing can read past it.
int AllocIntArray(uint32_t var_id, int64_t value);
int AllocFloatArray(uint32_t var_id, double value);
int AllocStringArray(uint32_t var_id, const char* text, uint32_t length);
// Resizes a one-dimensional variable to n elements keeping the first min(old, n); new elements are
// 0, 0.0 or empty texts. Type 0: nothing, 0. n outside 1..4,000,000 leaves it empty with 101110 or
// 101100 (-1).
int ReallocVariableStorage(uint32_t var_id, int64_t n);

// Element readers; an element outside 0..count-1 (or a variable of another type) gives 0, 0.0 or
// null. System variables read through the system-variable readers.
int64_t GetIntegerElement(uint32_t var_id, int64_t element);
double GetFloatElement(uint32_t var_id, int64_t element);
// For a system variable the text is produced into the record's own element first; the pointer stays
// valid until the element is written again.
const char* GetStringElement(uint32_t var_id, int64_t element);

// Element writers through which commands store results (ArgVarRef's id and element). Outside the
// variable: -1, silently. A value the variable's type cannot take (or an undeclared variable): 101140
// with severity 1 (the numeric writers then return 0, the string writers -1).
int SetArrayElementInt(uint32_t var_id, int64_t element, int64_t value);
int SetArrayElementFloat(uint32_t var_id, int64_t element, double value);
// Texts longer than 65534 bytes are cut there (never inside a two-byte character).
int StoreStringElement(uint32_t var_id, int64_t element, const char* text);
int StoreStringValue(uint32_t var_id, int64_t element, const char* text, uint32_t length);

// The longest prefix of `text` (length `length`) of at most `limit` bytes that does not end inside a
// two-byte Shift-JIS character.
uint32_t SjisFitLength(const char* text, uint32_t length, uint32_t limit);
// ASCII a-z to A-Z in place; two-byte Shift-JIS characters are stepped over unchanged.
void ToUpperSjis(char* text);
