/*
 * Carries out three script commands on the one frame set held in FrameSetState. Showing resolves
 * the CG, then replaces the loaded set, then decodes a frame, each step only when its argument is
 * given, so a set loaded by one call can serve later ones. The info command copies a header value
 * from the same state into a script variable.
 */
#include "image/frame_set_commands.h"

#include <cstring>

#include "graphics/cg_record.h"
#include "image/frame_set.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"

namespace {

enum ShowKeyword : uint8_t { kCgPath = 0, kFile = 1, kFrame = 2 };
enum InfoKeyword : uint8_t { kResult = 0, kCount = 1, kValueA = 2, kValueB = 3, kValueC = 4 };

}  // namespace

int32_t CmdFrameSetShow() {
  if (DecodeCommandArgs(kSlotFrameSetShow) != 0) return -1;
  ObjectTreeNode* node = nullptr;
  if (ArgGiven(kCgPath)) {
    char path[kTreePathSize];
    if (ResolveTreePath(path, ArgStrValue(kCgPath), CgCurrentDir, 0) < 0) return -1;
    if (!ResolveParentNode(path, &CgTreeRoot)) return -1;
    node = FindTreeNode(&CgTreeRoot, path, 0);
    if (!CgRecordOf(node)) return RaiseScriptErrorF(101250, 1, CommandName(kSlotFrameSetShow), path);
  }
  // A bad CG path has already returned -1 here, leaving the set loaded before untouched.
  if (ArgGiven(kFile)) {
    char name[kArgStringSize];
    std::strncpy(name, ArgStrValue(kFile), sizeof name - 1);
    name[sizeof name - 1] = '\0';
    ToLowerSjis(name);
    // '/' becomes '\', stepping over two-byte characters.
    for (size_t i = 0; name[i] != '\0'; ++i) {
      const uint8_t c = static_cast<uint8_t>(name[i]);
      // A lead byte just before the terminator is not stepped over, since that would carry the
      // scan past the end of the string.
      if (LeadByteTable[c] && name[i + 1] != '\0') {
        ++i;
      } else if (c == '/') {
        name[i] = '\\';
      }
    }
    // After a failed load no set is held, so the decode below does nothing and the command still
    // returns 0.
    LoadFrameSet(name);
  }
  if (ArgGiven(kFrame) && node) DecodeFrameSetFrame(node, static_cast<int32_t>(ArgIntValue(kFrame)));
  return 0;
}

int32_t CmdFrameSetFree() {
  FreeFrameSet();
  return 0;
}

int32_t CmdFrameSetInfo() {
  if (DecodeCommandArgs(kSlotFrameSetInfo) != 0) return -1;
  const FrameSetStateRecord& s = FrameSetState;
  int32_t value = 0;
  if (ArgGiven(kCount)) {
    value = s.frame_count;
  } else if (ArgGiven(kValueA)) {
    value = static_cast<int32_t>(s.value_a);
  } else if (ArgGiven(kValueB)) {
    value = static_cast<int32_t>(s.value_b);
  } else if (ArgGiven(kValueC)) {
    value = static_cast<int32_t>(s.value_c);
  } else {
    return 0;
  }
  if (ArgGiven(kResult)) SetArrayElementInt(ArgVarRef(kResult).var_id, ArgVarRef(kResult).element, value);
  return 0;
}
