// Save names and the CG that a save-data command names.
#include <cstring>
#include <string>

#include "platform/text_sjis.h"
#include "script/data/named_file.h"
#include "script/data/save_data.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"

namespace {

constexpr int32_t kErrSeparator = 102150;
constexpr int32_t kErrNameTooLong = 102160;
constexpr int32_t kErrFolderMissing = 100230;
constexpr int32_t kErrCgMissing = 101250;

uint8_t U8(char c) { return static_cast<uint8_t>(c); }

}  // namespace

int PrepareSaveFileName(char* name, const char* command) {
  ToLowerSjis(name);
  bool separator = false;
  for (char* p = name; *p != '\0';) {
    if (LeadByteTable[U8(*p)]) {
      if (p[1] == '\0') break;
      p += 2;
      continue;
    }
    if (*p == '/') *p = '\\';
    if (*p == '\\') separator = true;
    ++p;
  }
  const size_t length = std::strlen(name);
  if (length > kSaveNameMax) return RaiseScriptErrorF(kErrNameTooLong, 1, command, name);
  if (separator) return RaiseScriptErrorF(kErrSeparator, 1, command, name);
  if (length < 3 || std::strcmp(name + length - 3, ".sd") != 0) std::memcpy(name + length, ".sd", 4);
  // The host decodes the name by code page 932, whose lead bytes are fewer than the engine's: a byte
  // pair that the engine steps over as one character may decode as a separator there.
  const std::string host = Cp932ToUtf8(name);
  if (host.find('/') != std::string::npos || host.find('\\') != std::string::npos) {
    return RaiseScriptErrorF(kErrSeparator, 1, command, name);
  }
  return 0;
}

ObjectTreeNode* FindSaveCgNode(const char* path, const char* command) {
  char resolved[kTreePathSize];
  if (ResolveTreePath(resolved, path, CgCurrentDir, 0) < 0) return nullptr;
  // The folders are walked here so that a missing one is reported with the path up to it.
  ObjectTreeNode* folder = &CgTreeRoot;
  const char* comp = resolved;
  for (const char* p = resolved; *p != '\0'; ++p) {
    if (*p != '/') continue;
    folder = FindChildByName(folder, comp, static_cast<uint32_t>(p - comp));
    if (folder == nullptr) {
      const std::string up_to(resolved, static_cast<size_t>(p - resolved));
      RaiseScriptErrorF(kErrFolderMissing, 1, up_to.c_str());
      return nullptr;
    }
    comp = p + 1;
  }
  ObjectTreeNode* node = FindTreeNode(&CgTreeRoot, resolved, 0);
  if (node == nullptr || SaveCgServiceInUse.cg_of(node) == nullptr) {
    RaiseScriptErrorF(kErrCgMissing, 1, command, resolved);
    return nullptr;
  }
  return node;
}
