/*
 * Answers a script's question about a file or folder: whether it exists, how large it is or which
 * program opens it. CmdFileQuery picks one subject, prepares its name and stores one answer in the
 * variable element that kKwInto names. The questions are tried in the order exists, size, program,
 * and only the first one given is answered.
 */
#include <string>

#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "shell/file_command.h"
#include "shell/file_system_ops.h"
#include "shell/host_command_paths.h"
#include "shell/shell_open.h"

namespace {

constexpr uint32_t kKwFolder = 0, kKwFile = 1, kKwImage = 2, kKwSound = 3, kKwExists = 4, kKwSize = 5, kKwProgram = 6,
                   kKwInto = 7;

// The empty first ending tries the name as given, so "pic.png" can match at once, while "pic" goes
// on to "pic.bmp", "pic.png" and the rest.
const char* const kImageEndings[] = {"", ".bmp", ".png", ".jpg", ".gif", ".psd"};
const char* const kSoundEndings[] = {"", ".ogg", ".wav"};

template <size_t N>
uint8_t AnyExists(const std::string& name, const char* const (&endings)[N]) {
  for (const char* e : endings) {
    // A name that cannot take the ending fits no file the engine could read.
    const std::string candidate = name + e;
    // Only this ending is passed over; the remaining ones are still tried.
    if (candidate.size() + 1 > kFileNameSize) continue;
    if (FileOrFolderExists(candidate.c_str(), 0)) return 1;
  }
  return 0;
}

uint8_t Exists(uint32_t kind, const std::string& name) {
  switch (kind) {
    case kKwFolder: return FileOrFolderExists(name.c_str(), 1);
    case kKwFile: return FileOrFolderExists(name.c_str(), 0);
    case kKwImage: return AnyExists(name, kImageEndings);
    default: return AnyExists(name, kSoundEndings);
  }
}

// The empty answer by the variable's kind: 0, 0.0 or the empty text.
void StoreEmpty(const ArgVarRefRecord& ref) {
  if (GetVarRecord(ref.var_id) && GetVarRecord(ref.var_id)->type == kVarTypeString) {
    StoreStringElement(ref.var_id, ref.element, "");
  } else {
    SetArrayElementInt(ref.var_id, ref.element, 0);
  }
}

}  // namespace

int32_t CmdFileQuery() {
  if (DecodeCommandArgs(kSlotFileQuery) != 0) return -1;
  int32_t kind = -1;
  // The loop does not stop at the first match, so the last subject given wins: folder and image
  // together make `kind` 2, the image.
  for (uint32_t k = kKwFolder; k <= kKwSound; ++k) {
    if (ArgGiven(k)) kind = static_cast<int32_t>(k);
  }
  // Without a subject or a target variable there is nothing to answer, and the command still ends
  // with 0.
  if (kind < 0 || !ArgGiven(kKwInto)) return 0;
  std::string name;
  if (!PrepareCommandPath(ArgStrValue(static_cast<uint32_t>(kind)), kFileNameSize, &name)) {
    return RefuseLongName(ArgStrValue(static_cast<uint32_t>(kind)));
  }
  const ArgVarRefRecord& ref = ArgVarRef(kKwInto);
  if (ArgGiven(kKwExists)) {
    SetArrayElementInt(ref.var_id, ref.element, Exists(static_cast<uint32_t>(kind), name));
  } else if (ArgGiven(kKwSize)) {
    // Only the plain file keyword is measured; a folder, image or sound stores 0.
    const uint64_t size = kind == kKwFile ? DiskFileSize(name.c_str()) : 0;
    SetArrayElementInt(ref.var_id, ref.element, static_cast<int64_t>(size));
  } else if (ArgGiven(kKwProgram)) {
    if (kind == kKwFolder) {
      StoreEmpty(ref);
      return 0;
    }
    const VarRecord* rec = GetVarRecord(ref.var_id);
    if (rec && rec->type == kVarTypeString) {
      StoreStringElement(ref.var_id, ref.element, ProgramThatOpens(name.c_str()).c_str());
    } else {
      // A variable that does not hold text cannot take a program's name, so it gets 0.
      SetArrayElementInt(ref.var_id, ref.element, 0);
    }
  }
  return 0;
}
