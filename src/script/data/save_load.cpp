// The save-data load command (slot 40).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/confined_open.h"
#include "script/data/save_data.h"
#include "script/data/save_load.h"
#include "script/errors/error_report.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"

namespace {

constexpr int32_t kErrOutOfRange = 101000;
constexpr int32_t kErrCannotOpen = 102100;

enum LoadKeyword : uint32_t { kFileName = 0, kEntry = 1, kVariable = 2, kCgPath = 3 };

// Serves as the reader callback of SaveInput. pread takes an explicit offset, so ReadSaveEntry can
// jump from the entry table to a record without seeking. Short reads are added up until n bytes
// are in, and an end of file before that is a failure.
bool ReadFile(void* ctx, uint64_t offset, void* out, uint32_t n) {
  const int fd = *static_cast<int*>(ctx);
  uint32_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd, static_cast<uint8_t*>(out) + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<uint32_t>(r);
  }
  return true;
}

}  // namespace

int32_t CmdSaveDataLoad() {
  if (DecodeCommandArgs(kSlotSaveDataLoad) != 0) return -1;
  const char* command = CommandName(kSlotSaveDataLoad);
  ObjectTreeNode* cg_node = nullptr;
  if (ArgGiven(kCgPath)) {
    cg_node = FindSaveCgNode(ArgStrValue(kCgPath), command);
    if (cg_node == nullptr) return -1;
  }
  // The four extra bytes leave room for the ".sd" and its terminator that PrepareSaveFileName may
  // append in place.
  char name[kArgStringSize + 4];
  std::strcpy(name, ArgGiven(kFileName) ? ArgStrValue(kFileName) : "");
  if (PrepareSaveFileName(name, command) != 0) return -1;
  // An omitted entry becomes 0 and so fails the range check. The number stays 64-bit until it has
  // passed, since a cast to 32 bits would turn 4294967297 into a valid 1.
  const int64_t k = ArgGiven(kEntry) ? ArgIntValue(kEntry) : 0;
  if (k < 1 || k > static_cast<int64_t>(kSaveSlots)) {
    return RaiseScriptErrorF(kErrOutOfRange, 1, command, KeywordName(kSlotSaveDataLoad, kEntry), k, 1, kSaveSlots);
  }

  const std::string path = std::string(SaveFolderName) + name;
  // What is not a regular file inside the game's folders is as a missing file.
  int fd = OpenEngineFileForRead(path.c_str());
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) != 0) {
    close(fd);
    fd = -1;
  }
  if (fd < 0) return RaiseScriptErrorF(kErrCannotOpen, 1, command, KeywordName(kSlotSaveDataLoad, kFileName), name);
  const SaveInput in{static_cast<uint64_t>(st.st_size), ReadFile, &fd};
  SaveEntryData entry{};
  const int read = ReadSaveEntry(in, static_cast<uint32_t>(k), command, KeywordName(kSlotSaveDataLoad, kEntry), &entry);
  // The reader uses fd through a pointer, so the close has to wait until ReadSaveEntry is done.
  // After that the payload is in memory.
  close(fd);
  if (read == 1) return 0;  // an empty entry is reported and the script goes on
  if (read != 0) return -1;
  int result;
  // A given CG path wins over a variable given with it.
  if (cg_node != nullptr) {
    result = RestoreCgEntry(entry, cg_node);
  } else {
    const ArgVarRefRecord ref = ArgGiven(kVariable) ? ArgVarRef(kVariable) : ArgVarRefRecord{0, 0, 0};
    result = RestoreVariableEntry(entry, ref.var_id, ref.is_ref ? 0 : ref.element, ref.is_ref);
  }
  // Reached whether or not the restore succeeded. The earlier returns have no payload to free.
  std::free(entry.payload);
  return result;
}
