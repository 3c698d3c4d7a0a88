/*
 * Answers the script command that reads a registry value. The key path is copied, its slashes
 * become backslashes and its root is checked before the platform is asked, and the answer goes
 * into the caller's variable when that is a string. A missing path or a failed read stores the
 * no-answer result instead.
 */
#include <cstring>

#include "platform/registry.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "shell/command_results.h"
#include "shell/host_commands.h"

namespace {

constexpr uint32_t kValueBufferSize = 1024;

// The root keys by the beginning of a key path, compared exactly.
constexpr const char* kRootPrefixes[] = {
    "HKEY_CLASSES_ROOT\\",     "HKEY_CURRENT_USER\\",   "HKEY_LOCAL_MACHINE\\", "HKEY_USERS\\",
    "HKEY_PERFORMANCE_DATA\\", "HKEY_CURRENT_CONFIG\\", "HKEY_DYN_DATA\\",
};

// Each prefix ends in a backslash, so "HKEY_USERS" alone does not pass while "HKEY_USERS\x" does.
bool HasRootPrefix(const char* path) {
  for (const char* prefix : kRootPrefixes) {
    if (std::strncmp(path, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

}  // namespace

int32_t CmdRegistryRead() {
  if (DecodeCommandArgs(kSlotRegistryRead) != 0) return -1;
  if (!ArgGiven(2)) return 0;
  const ArgVarRefRecord ref = ArgVarRef(2);
  char value[kValueBufferSize];
  int result = -1;
  if (ArgGiven(0)) {
    char path[kArgStringSize];
    std::strncpy(path, ArgStrValue(0), sizeof path - 1);
    path[sizeof path - 1] = '\0';
    // '/' separates keys as '\' does, except as the second byte of a two-byte character.
    for (char* p = path; *p; ++p) {
      // The p[1] test keeps the skip from stepping over the terminator when the copy was cut in
      // the middle of a two-byte character.
      if (LeadByteTable[static_cast<uint8_t>(*p)] && p[1]) {
        ++p;
      } else if (*p == '/') {
        *p = '\\';
      }
    }
    // An unknown root leaves the variable untouched, unlike a failed read.
    if (!HasRootPrefix(path)) return 0;
    result = RegistryReadValue(path, ArgGiven(1) ? ArgStrValue(1) : nullptr, value, sizeof value);
  }
  if (result != 0) {
    StoreNoAnswer(ref);
    return 0;
  }
  if (IsStringVariable(ref)) StoreStringElement(ref.var_id, ref.element, value);
  return 0;
}
