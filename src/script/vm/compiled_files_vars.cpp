// The variable declarations (chbin\kxv.kxb): kept whole, applied per scope, globals at start-up
// and each script's own when it is first loaded.
#include <cstdlib>
#include <cstring>

#include "script/data/le_bytes.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/vars/variables.h"
#include "script/vm/compiled_files.h"

// Holds the declaration file in memory and walks its records each time a scope is set up.
// LoadVariableFile or InstallVariableFileImage puts the image in place; InitScriptVariables then
// reads it from the start and applies the records that match the scope. Records vary in length, so
// the ones that do not match are parsed as well, to find where the next begins.
uint8_t* VariableInitFile = nullptr;
uint32_t VariableInitFileSize = 0;

namespace {

constexpr char kDeclarationFile[] = "chbin\\kxv.kxb";
constexpr uint32_t kRecordsStart = 10;

// Work buffer for the initial texts of string declarations, kept for the run (until ResetVariableFile).
char* DeclarationText = nullptr;

}  // namespace

int InstallVariableFileImage(const uint8_t* data, uint32_t size, const char* name) {
  if (size < kRecordsStart) return RaiseErrorF(104010, 1, name);
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(size));
  if (!copy) return RaiseError(100010, 1);
  std::memcpy(copy, data, size);
  std::free(VariableInitFile);
  VariableInitFile = copy;
  VariableInitFileSize = size;
  return 0;
}

int LoadVariableFile() {
  FileSource source{};
  if (ReadNamedFile(&source, kDeclarationFile, 1, 1) != 0) return -1;
  if (source.size < kRecordsStart) {
    std::free(source.data);
    return RaiseErrorF(104010, 1, kDeclarationFile);
  }
  std::free(VariableInitFile);
  // Takes over the buffer that was read instead of copying it, so it is not freed here; the next
  // load or ResetVariableFile does that.
  VariableInitFile = source.data;
  VariableInitFileSize = source.size;
  return 0;
}

int InitScriptVariables(int32_t scope) {
  // With no file in place there is nothing to declare, which counts as success.
  if (!VariableInitFile) return 0;
  const uint8_t* data = VariableInitFile;
  const uint32_t size = VariableInitFileSize;
  if (!DeclarationText) {
    DeclarationText = static_cast<char*>(std::malloc(kExprStringSize));
    if (!DeclarationText) return RaiseError(100010, 1);
  }
  char* const text = DeclarationText;
  const uint16_t count = LoadU16(data + 8);
  uint32_t pos = kRecordsStart;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - pos < 7) return RaiseErrorF(104010, 1, kDeclarationFile);
    const int8_t record_scope = static_cast<int8_t>(data[pos]);
    const uint16_t script = LoadU16(data + pos + 1);
    const uint16_t var = LoadU16(data + pos + 3);
    const uint8_t type = data[pos + 5];
    const uint8_t dims = data[pos + 6];
    pos += 7;
    // dims is checked first because it bounds the writes into sizes below.
    if (dims > kVarMaxDims || size - pos < 4u * dims) return RaiseErrorF(104010, 1, kDeclarationFile);
    uint32_t sizes[kVarMaxDims] = {};
    for (uint32_t d = 0; d < dims; ++d) sizes[d] = LoadU32(data + pos + 4 * d);
    pos += 4u * dims;
    uint32_t value_size = 0;
    if (type == 1 || type == 2) {
      value_size = 8;
    } else if (type == 3) {
      if (size - pos < 2) return RaiseErrorF(104010, 1, kDeclarationFile);
      // A text value is a 2-byte length and then its expression, so a length of 5 gives 7 bytes. A
      // type outside 1 to 3 carries no value bytes.
      value_size = 2u + LoadU16(data + pos);
    }
    if (size - pos < value_size) return RaiseErrorF(104010, 1, kDeclarationFile);
    // Checked before the scope test, so a bad variable number fails the call even in a record of
    // another scope.
    if (var >= VarRecordCount) return RaiseError(900070, 1);
    // Scope -1 takes the records marked 1; scope 7 takes those marked 2 whose script is 7.
    const bool applies = (scope == -1 && record_scope == 1) || (scope >= 0 && record_scope == 2 && script == scope);
    if (applies) {
      if (SetVariableShape(var, static_cast<int8_t>(type), dims, sizes) != 0) {
        return RaiseErrorF(104010, 1, kDeclarationFile);
      }
      int made = 0;
      if (type == 1) {
        made = AllocIntArray(var, LoadI64(data + pos));
      } else if (type == 2) {
        made = AllocFloatArray(var, LoadF64(data + pos));
      } else if (type == 3) {
        text[0] = '\0';
        // The initial text is stored as an expression and evaluated each time the record is
        // applied; the 2 length bytes are left out.
        const uint32_t length = EvalExprString(text, data + pos + 2, value_size - 2);
        made = AllocStringArray(var, text, length);
      }
      if (made != 0) return -1;
    }
    // Moves past the value whether or not it was used. A text record with 2 dimensions and a
    // 5-byte expression takes 7 + 8 + 7 = 22 bytes in all.
    pos += value_size;
  }
  return 0;
}

// Both pointers go back to null, so a second reset is harmless and the work buffer is allocated
// again when next needed.
void ResetVariableFile() {
  std::free(VariableInitFile);
  VariableInitFile = nullptr;
  VariableInitFileSize = 0;
  std::free(DeclarationText);
  DeclarationText = nullptr;
}
