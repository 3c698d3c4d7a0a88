// Restoring a loaded entry: every size, count, type and dimension of the payload is checked before
// the variable or the CG is touched.
#include <cstdlib>
#include <cstring>

#include "script/data/save_data.h"
#include "script/data/save_data_bytes.h"
#include "script/data/save_load.h"
#include "script/errors/error_report.h"
#include "script/vars/variables.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "script/vm/shell_hooks.h"

namespace {

constexpr int32_t kErrOtherType = 102120;
constexpr int32_t kErrCgIntoVariable = 108050;
constexpr int32_t kErrValuesTooLarge = 108070;
constexpr int32_t kErrDimCount = 108080;
constexpr int32_t kErrDimSize = 108090;
constexpr int32_t kErrVariableIntoCg = 108100;
constexpr int32_t kErrCgImageSize = 108110;
constexpr int32_t kErrOutOfRange = 900000;

// The declaration command that names a variable type in 102120.
uint8_t DeclarationSlotOf(int8_t type) {
  switch (type) {
    case kVarTypeInt: return kSlotVarDeclareInt;
    case kVarTypeFloat: return kSlotVarDeclareFloat;
    // The undeclared type never gets here, because RestoreVariableEntry returns before it asks for
    // a name.
    default: return kSlotVarDeclareString;
  }
}

// The texts of a string payload: n of them, each a length and its bytes, filling exactly `bytes`.
bool TextsWhole(const uint8_t* p, uint32_t bytes, int64_t n) {
  uint64_t pos = 0;
  for (int64_t i = 0; i < n; ++i) {
    // pos never passes bytes, so this subtraction cannot wrap. With bytes = 11 and n = 2, texts of
    // 3 and 0 bytes move pos to 7 and then 11, which is accepted; with n = 1 the walk ends at 7
    // and the payload is refused.
    if (bytes - pos < 4) return false;
    const uint32_t len = LoadU32(p + pos);
    pos += 4;
    if (len > kVarMaxStringCapacity - 1 || len > bytes - pos) return false;
    pos += len;
  }
  return pos == bytes;
}

}  // namespace

// The payload holds the type, the dimension count, one 32-bit size per dimension, the byte length
// of the values and then the values. An integer array of one dimension with 3 elements takes 8 + 4
// + 4 + 24 = 40 bytes. Checks run in that order, so each field is read only after the size is
// known to cover it.
int RestoreVariableEntry(const SaveEntryData& entry, uint32_t var_id, int64_t element, uint8_t whole) {
  if (entry.kind == kSaveEntryCg) return RaiseScriptError(kErrCgIntoVariable, 1);
  const uint8_t* p = entry.payload;
  const uint32_t size = entry.size;
  if (size < 8) return SaveEntryDamaged();
  const int32_t type = static_cast<int32_t>(LoadU32(p));
  const int32_t dim_count = static_cast<int32_t>(LoadU32(p + 4));
  VarRecord* rec = GetVarRecord(var_id);
  const int8_t var_type = rec != nullptr ? rec->type : static_cast<int8_t>(kVarTypeNone);
  // On a mismatch the saved type is judged first: one outside the known range is reported as such
  // even when the variable is undeclared.
  if (type != var_type) {
    if (type < kVarTypeInt || type > kVarTypeString) return RaiseScriptError(kErrOutOfRange, 1);
    if (var_type == kVarTypeNone) return -1;
    return RaiseScriptErrorF(kErrOtherType, 1, CommandName(kSlotSaveDataLoad),
                             CommandName(DeclarationSlotOf(var_type)));
  }
  // This bound must come before sizes_end is computed: it keeps the multiplication small and rules
  // out a negative count turning into a huge unsigned one.
  if (dim_count < 0 || dim_count > kVarMaxDims) return RaiseScriptError(kErrOutOfRange, 1);
  const uint32_t sizes_end = 8 + 4 * static_cast<uint32_t>(dim_count);
  if (size < sizes_end) return SaveEntryDamaged();
  int32_t value_bytes = 0;
  if (type != kVarTypeNone) {
    if (size - sizes_end < 4) return SaveEntryDamaged();
    // Read as signed, a length word of 0x80000000 or more is negative, slips under the upper limit
    // and is caught as damage by the test after it.
    value_bytes = static_cast<int32_t>(LoadU32(p + sizes_end));
    if (value_bytes > static_cast<int32_t>(kSaveMaxValueBytes)) return RaiseScriptError(kErrValuesTooLarge, 1);
    if (value_bytes < 0) return SaveEntryDamaged();
  }
  if (whole) {
    if (dim_count != rec->dim_count) return RaiseScriptError(kErrDimCount, 1);
    for (int32_t d = 0; d < dim_count; ++d) {
      // Each dimension has to match, not just the total: a saved 2 by 6 array is refused by a 3 by
      // 4 variable although both have 12 elements.
      if (LoadU32(p + 8 + 4 * d) != rec->dims[d]) return RaiseScriptError(kErrDimSize, 1);
    }
  } else if (dim_count != 0) {
    // A single element accepts only an entry that was saved without dimensions.
    return RaiseScriptError(kErrDimCount, 1);
  }
  if (type == kVarTypeNone) return 0;

  const uint32_t values_at = sizes_end + 4;
  // Trailing bytes are refused as well as missing ones. The subtraction cannot wrap, as the length
  // word was already found to fit.
  if (size - values_at != static_cast<uint32_t>(value_bytes)) return SaveEntryDamaged();
  const uint8_t* values = p + values_at;
  const int64_t count = whole ? rec->element_count : 1;
  // The values must be exactly those of the whole variable, or one element.
  if (type == kVarTypeString) {
    // All texts are checked before the first is stored, so a bad length in the last one cannot
    // leave the variable half restored.
    if (!TextsWhole(values, static_cast<uint32_t>(value_bytes), count)) return SaveEntryDamaged();
  } else if (static_cast<uint64_t>(value_bytes) != 8 * static_cast<uint64_t>(count)) {
    return SaveEntryDamaged();
  }
  // A single element outside the variable takes nothing, as with every element writer.
  if (!whole && (element < 0 || element >= rec->element_count)) return 0;

  const int64_t first = whole ? 0 : element;
  if (type == kVarTypeInt || type == kVarTypeFloat) {
    void* storage = type == kVarTypeInt ? static_cast<void*>(rec->ints) : static_cast<void*>(rec->floats);
    if (storage == nullptr) return 0;
    // Both number types are 8 bytes wide and share this loop. Without dimensions the values start
    // at byte 12 of the payload, which is not 8-byte aligned, hence the bytewise copy.
    for (int64_t i = 0; i < count; ++i)
      std::memcpy(static_cast<uint8_t*>(storage) + 8 * (first + i), values + 8 * i, 8);
    return 0;
  }
  // This second walk needs no bounds checks, because TextsWhole has already followed the same
  // lengths to the exact end.
  uint64_t pos = 0;
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t len = LoadU32(values + pos);
    if (StoreStringValue(var_id, first + i, reinterpret_cast<const char*>(values + pos + 4), len) != 0) return -1;
    pos += 4 + len;
  }
  return 0;
}

int RestoreCgEntry(const SaveEntryData& entry, ObjectTreeNode* node) {
  if (entry.kind == kSaveEntryVariable) return RaiseScriptError(kErrVariableIntoCg, 1);
  const uint8_t* p = entry.payload;
  if (entry.size < 8) return SaveEntryDamaged();
  if (LoadU32(p) != kSaveCgImageSize) return RaiseScriptError(kErrCgImageSize, 1);
  const uint32_t pixel_bytes = LoadU32(p + 4);
  // The first test keeps the second subtraction from wrapping when the payload is shorter than the
  // image block. The pixels must then fill the rest exactly.
  if (entry.size - 8 < kSaveCgImageSize || entry.size - 8 - kSaveCgImageSize != pixel_bytes) return SaveEntryDamaged();
  const int result = SaveCgServiceInUse.restore(node, p + 8, p + 8 + kSaveCgImageSize, pixel_bytes);
  // A result of 1 means the service found the data itself bad; other failures return -1 with no
  // further notice from here.
  if (result == 1) return SaveEntryDamaged();
  if (result != 0) return -1;
  // Runs only once the CG has been replaced, so a failed load leaves the pacing alone.
  ResetPacingAfterLoad();
  return 0;
}
