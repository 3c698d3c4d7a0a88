// The save-data command (slot 69) and the command that discards staged entries (slot 70).
#include <cstring>
#include <string>

#include "script/data/save_data.h"
#include "script/errors/error_report.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"

namespace {

constexpr int32_t kErrOutOfRange = 101000;
constexpr int32_t kErrAlreadyStaged = 102170;

enum SaveKeyword : uint32_t { kFileName = 0, kEntry = 1, kVariable = 2, kCgPath = 3 };

}  // namespace

// An entry number stages one value and a file name writes everything staged so far; given both,
// the entry is staged first and goes into that file. Without a file name it waits for a later
// call.
int32_t CmdSaveDataSave() {
  if (DecodeCommandArgs(kSlotSaveDataSave) != 0) return -1;
  const char* command = CommandName(kSlotSaveDataSave);
  const CgRecord* cg = nullptr;
  if (ArgGiven(kCgPath)) {
    ObjectTreeNode* node = FindSaveCgNode(ArgStrValue(kCgPath), command);
    if (node == nullptr) return -1;
    cg = SaveCgServiceInUse.cg_of(node);
  }
  // The 4 spare bytes are for ".sd" and its terminator. The buffer is filled only when a file name
  // is given.
  char name[kArgStringSize + 4];
  if (ArgGiven(kFileName)) {
    std::strcpy(name, ArgStrValue(kFileName));
    if (PrepareSaveFileName(name, command) != 0) return -1;
  }
  if (ArgGiven(kEntry)) {
    const int64_t k = ArgIntValue(kEntry);
    if (k < 1 || k > static_cast<int64_t>(kSaveSlots)) {
      return RaiseScriptErrorF(kErrOutOfRange, 1, command, KeywordName(kSlotSaveDataSave, kEntry), k, 1, kSaveSlots);
    }
    // A staged entry is not replaced: it must first be written or discarded.
    if (SerialBufferTable[k - 1].size > 0) {
      return RaiseScriptErrorF(kErrAlreadyStaged, 1, command, KeywordName(kSlotSaveDataSave, kEntry), k);
    }
    const ArgVarRefRecord ref = ArgGiven(kVariable) ? ArgVarRef(kVariable) : ArgVarRefRecord{0, 0, 0};
    // A CG wins when a variable is given too.
    const uint8_t kind = cg != nullptr ? kSaveEntryCg : kSaveEntryVariable;
    // is_ref is passed on as `whole`: non-zero saves the whole variable, zero the single element.
    if (CompressSaveEntry(static_cast<uint32_t>(k), kind, ref.var_id, ref.element, ref.is_ref, cg) != 0) return -1;
  }
  if (!ArgGiven(kFileName)) return 0;
  const std::string path = std::string(SaveFolderName) + name;
  if (WriteStagedEntries(path.c_str(), command, name) != 0) return -1;
  // Reached only after a successful write; a failed one leaves the entries staged for another try.
  FreeSerialBuffers(-1);
  return 0;
}

int32_t CmdSaveBuffersFree() {
  if (DecodeCommandArgs(kSlotSaveBuffersFree) != 0) return -1;
  FreeSerialBuffers(-1);
  return 0;
}

void ResetSaveData() {
  FreeSerialBuffers(-1);
  SaveBeforeReplaceHook = nullptr;
}
