// Loading chbin\kxc.kxb: command and keyword names, argument kinds, check codes, the C-runtime error
// texts and the system-variable write map.
#include "script/vm/command_table.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "script/data/le_bytes.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"

// Parses a command-table image into lookup tables that are read by command number and keyword id.
// LoadCommandTable reads the file and hands its buffer to InstallCommandTableImage, which parses
// into a local store and replaces the shared tables only once the whole image has proved well
// formed. The public tables hold pointers into g_store and its image, so clearing or replacing the
// store invalidates any name or row fetched earlier. The lookup functions check their indexes and
// give a fallback for numbers outside the table.
CommandHandler CommandHandlerTable[kCommandSlots];
CommandNameTableRecord CommandNameTable;
uint32_t CommandTableGeneration = 1;
const char* ErrnoTextTable[kErrnoTexts];
uint8_t SystemVarWriteMap[256];
uint8_t CheckSwitchTable[128];

namespace {

constexpr char kCommandTableFile[] = "chbin\\kxc.kxb";

// Storage behind CommandNameTable; the names point into the kept file image.
struct CommandTableStore {
  // Owned here but without a destructor: ClearTables frees it, so moving or dropping a store never
  // frees the image by itself.
  uint8_t* image = nullptr;
  std::vector<const char*> command_names;
  std::vector<uint8_t> keyword_counts;
  std::vector<const char**> keyword_name_rows;
  std::vector<const uint8_t*> kind_rows;
  std::vector<const uint8_t*> check_rows;
  std::vector<const char*> keyword_names;  // all commands' keywords, row after row
  std::vector<uint8_t> kinds;
  std::vector<uint8_t> checks;
};
CommandTableStore g_store;

// Reads a NUL-terminated text at `pos`; false when no NUL lies inside the image.
bool TakeText(const uint8_t* data, uint32_t size, uint32_t* pos, const char** text) {
  // Leaves `pos` just past the NUL, which may equal `size`; callers must check again before
  // reading further bytes.
  if (*pos >= size) return false;
  const void* nul = std::memchr(data + *pos, 0, size - *pos);
  if (!nul) return false;
  *text = reinterpret_cast<const char*>(data + *pos);
  *pos = static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - data) + 1;
  return true;
}

void ClearTables() {
  // Wrapping past the largest value gives 1, because 0 is never a valid generation.
  if (++CommandTableGeneration == 0) CommandTableGeneration = 1;
  std::free(g_store.image);
  g_store = CommandTableStore{};
  CommandNameTable = CommandNameTableRecord{};
  for (const char*& t : ErrnoTextTable) t = "";
  std::memset(SystemVarWriteMap, 0, sizeof SystemVarWriteMap);
}

}  // namespace

int InstallCommandTableImage(uint8_t* data, uint32_t size, const char* name) {
  CommandTableStore store;
  uint32_t count = 0;
  bool ok = size >= 16;
  if (ok) {
    // The smallest record is an empty name's NUL plus a zero keyword count; a 20-byte image can
    // therefore claim at most 2 records.
    count = LoadU32(data + 8);
    // Every record takes at least two bytes, so a count beyond that is a damaged file.
    ok = count <= (size - 16) / 2;
  }
  uint32_t pos = 16;
  struct Row {
    uint32_t first;
    uint8_t n;
  };
  std::vector<Row> rows;
  if (ok) {
    store.command_names.reserve(count);
    rows.reserve(count);
  }
  for (uint32_t c = 0; ok && c < count; ++c) {
    const char* command_name = nullptr;
    if (!TakeText(data, size, &pos, &command_name) || pos >= size) {
      ok = false;
      break;
    }
    const uint8_t n = data[pos++];
    // Keyword ids are below 100: a longer list could never be addressed.
    if (n > kKeywordIds) {
      ok = false;
      break;
    }
    store.command_names.push_back(command_name);
    // Keeps an index rather than a pointer, since keyword_names may still reallocate as later
    // commands are added.
    rows.push_back(Row{static_cast<uint32_t>(store.keyword_names.size()), n});
    for (uint32_t k = 0; k < n; ++k) {
      const char* keyword_name = nullptr;
      // `pos` is at most `size` after a successful TakeText, so the subtraction cannot wrap; the
      // two bytes are the kind and the check code.
      if (!TakeText(data, size, &pos, &keyword_name) || size - pos < 2) {
        ok = false;
        break;
      }
      store.keyword_names.push_back(keyword_name);
      store.kinds.push_back(data[pos]);
      store.checks.push_back(data[pos + 1]);
      pos += 2;
    }
  }
  // Held locally so that a failure further on leaves ErrnoTextTable as it was.
  const char* errno_texts[kErrnoTexts] = {};
  for (int i = 0; ok && i < kErrnoTexts; ++i) ok = TakeText(data, size, &pos, &errno_texts[i]);
  if (ok) ok = size - pos >= 256;
  if (!ok) {
    std::free(data);
    return RaiseErrorF(104010, 1, name);
  }

  ClearTables();
  store.image = data;
  // The flat vectors have stopped growing, so row pointers into them can be taken now.
  for (const Row& r : rows) {
    store.keyword_counts.push_back(r.n);
    store.keyword_name_rows.push_back(store.keyword_names.data() + r.first);
    store.kind_rows.push_back(store.kinds.data() + r.first);
    store.check_rows.push_back(store.checks.data() + r.first);
  }
  // Moving a vector hands over its heap buffer, so the row pointers built above stay valid inside
  // g_store.
  g_store = std::move(store);
  CommandNameTable.count = count;
  CommandNameTable.command_names = g_store.command_names.data();
  CommandNameTable.keyword_counts = g_store.keyword_counts.data();
  CommandNameTable.keyword_names = g_store.keyword_name_rows.data();
  CommandNameTable.kinds = g_store.kind_rows.data();
  CommandNameTable.check_codes = g_store.check_rows.data();
  for (int i = 0; i < kErrnoTexts; ++i) ErrnoTextTable[i] = errno_texts[i];
  std::memcpy(SystemVarWriteMap, data + pos, 256);
  FillCommandHandlerTable();
  return 0;
}

int LoadCommandTable() {
  FileSource source{};
  if (ReadNamedFile(&source, kCommandTableFile, 1, 1) != 0) return -1;
  return InstallCommandTableImage(source.data, source.size, kCommandTableFile);
}

const char* CommandName(uint32_t command) {
  return command < CommandNameTable.count ? CommandNameTable.command_names[command] : "";
}

const char* KeywordName(uint32_t command, uint32_t keyword) {
  if (command >= CommandNameTable.count || keyword >= CommandNameTable.keyword_counts[command]) return "";
  return CommandNameTable.keyword_names[command][keyword];
}

uint8_t KeywordKind(uint32_t command, uint32_t keyword) {
  // 0xFF keeps an unlisted keyword distinct from kind 0, which is a real kind (integer).
  if (command >= CommandNameTable.count || keyword >= CommandNameTable.keyword_counts[command]) return 0xFF;
  return CommandNameTable.kinds[command][keyword];
}

void ResetCheckSwitches() { std::memset(CheckSwitchTable, 1, sizeof CheckSwitchTable); }

void ResetCommandTable() {
  ClearTables();
  FillCommandHandlerTable();
  ResetCheckSwitches();
}
