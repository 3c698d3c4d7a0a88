// The variable count (chbin\kxt.kxb) and the script name list (chbin\kxt_list.kxb).
#include <cstdlib>
#include <cstring>

#include "script/data/le_bytes.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"
#include "script/vars/variables.h"
#include "script/vm/compiled_files.h"
#include "script/vm/script_loader.h"

// Parses two files into globals: one gives the number of variable records to create and
// VariableFileValue, the other fills ScriptNameTable, which ScriptNameOf reads. Each loader reads
// its file, passes the bytes to the matching install function and frees them, since the names are
// copied. ScriptFileCount is the length of ScriptNameTable and has to match it whenever the table
// is freed.
uint32_t VariableFileValue = 0;
char** ScriptNameTable = nullptr;

namespace {

constexpr char kVariableCountFile[] = "chbin\\kxt.kxb";
constexpr char kScriptListFile[] = "chbin\\kxt_list.kxb";
constexpr uint32_t kVariableFileVersion = 462;

// Takes the table length from ScriptFileCount, so it has to run before that count changes. Null
// entries are harmless to free, so a half-filled list can be cleared too.
void FreeNameTable() {
  if (ScriptNameTable) {
    for (uint32_t i = 0; i < ScriptFileCount; ++i) std::free(ScriptNameTable[i]);
  }
  std::free(ScriptNameTable);
  ScriptNameTable = nullptr;
}

// Reads a whole file with errors reported; the caller frees the buffer.
bool ReadWhole(const char* name, FileSource* source) {
  *source = FileSource{};
  return ReadNamedFile(source, name, 1, 1) == 0;
}

}  // namespace

int InstallVariableTableImage(const uint8_t* data, uint32_t size, const char* name) {
  if (size < 16) return RaiseErrorF(104010, 1, name);
  if (LoadU32(data + 4) != kVariableFileVersion) return RaiseError(105000, 1);
  // Widened to 64 bits before adding 1: a stored 0xFFFFFFFF becomes 4294967296 instead of wrapping
  // to 0.
  const uint64_t count = static_cast<uint64_t>(LoadU32(data + 8)) + 1;
  if (count > kVarMaxCount) return RaiseErrorF(104010, 1, name);
  ResetVariables();
  const int made = CreateVarRecordTable(static_cast<uint32_t>(count));
  if (made == -2) return RaiseErrorF(104010, 1, name);
  if (made != 0) return -1;
  VariableFileValue = LoadU32(data + 12);
  return 0;
}

int LoadVariableTable() {
  FileSource source;
  if (!ReadWhole(kVariableCountFile, &source)) return -1;
  const int result = InstallVariableTableImage(source.data, source.size, kVariableCountFile);
  std::free(source.data);
  return result;
}

int InstallScriptNameListImage(const uint8_t* data, uint32_t size, const char* name) {
  if (size < 12) return RaiseErrorF(104010, 1, name);
  const uint32_t count = LoadU32(data + 8);
  // A record takes at least 24 bytes.
  if (count > (size - 12) / 24) return RaiseErrorF(104010, 1, name);
  FreeNameTable();
  ScriptFileCount = count;
  if (AllocScriptFileTable() != 0) return -1;
  // calloc leaves the entries null, and a script number that no record names stays so. At least
  // one entry is requested because a zero-size request may return null, which would pass for a
  // lack of memory.
  ScriptNameTable = static_cast<char**>(std::calloc(count ? count : 1, sizeof(char*)));
  if (!ScriptNameTable) return RaiseError(100010, 1);
  uint32_t pos = 12;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - pos < 8) return RaiseErrorF(104010, 1, name);
    const uint32_t number = LoadU32(data + pos);
    const uint32_t length = LoadU32(data + pos + 4);
    pos += 8;
    // Tested in two steps because length + 16 could wrap. With 40 bytes left, a length of 20
    // leaves 20 and passes, while 30 leaves 10 and fails.
    if (length > size - pos || size - pos - length < 16) return RaiseErrorF(104010, 1, name);
    if (number >= count) return RaiseError(901030, 1);
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!copy) return RaiseError(100010, 1);
    std::memcpy(copy, data + pos, length);
    copy[length] = '\0';
    // A number may repeat: the later name replaces the earlier one, which is freed here.
    std::free(ScriptNameTable[number]);
    ScriptNameTable[number] = copy;
    pos += length + 16;
  }
  return 0;
}

int LoadScriptNameList() {
  FileSource source;
  if (!ReadWhole(kScriptListFile, &source)) return -1;
  const int result = InstallScriptNameListImage(source.data, source.size, kScriptListFile);
  std::free(source.data);
  return result;
}

// The text stays owned by the table, so the pointer must not be kept across a new install or a
// reset.
const char* ScriptNameOf(uint32_t script) {
  if (!ScriptNameTable || script >= ScriptFileCount || !ScriptNameTable[script]) return "";
  return ScriptNameTable[script];
}

void ResetScriptNameList() {
  FreeNameTable();
  ScriptFileCount = 0;
  VariableFileValue = 0;
}

void ResetCompiledFiles() {
  ResetScriptNameList();
  ResetVariableFile();
  ResetEngineConfig();
}
