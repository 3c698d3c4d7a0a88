/*
 * Shows a menu folder as a popup, or deletes part of the menu tree; both resolve their path
 * against MenuCurrentDir.
 */
#include "script/object_tree.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "shell/menu_commands.h"
#include "shell/menu_items.h"
#include "shell/menu_sets.h"

int32_t CmdMenuShow() {
  if (DecodeCommandArgs(kSlotMenuShow) != 0) return -1;
  char path[kTreePathSize];
  if (ResolveTreePath(path, ArgGiven(0) ? ArgStrValue(0) : "", MenuCurrentDir, 0) < 0) return -1;
  ObjectTreeNode* folder = FindMenuNode(path);
  // Nothing pops up unless the second argument is given and equals 1; the path is still looked up
  // first.
  if (!folder || !ArgGiven(1) || ArgIntValue(1) != 1) return 0;
  BuildPopupSet(kMenuSetPopup, folder);
  RequestPopup(kMenuSetPopup);
  return 0;
}

int32_t CmdMenuDelete() {
  if (DecodeCommandArgs(kSlotMenuDelete) != 0) return -1;
  char path[kTreePathSize];
  const int8_t kind = ResolveTreePath(path, ArgGiven(0) ? ArgStrValue(0) : "", MenuCurrentDir, 0);
  if (kind < 0) return -1;
  ObjectTreeNode* node = FindTreeNode(&MenuTreeRoot, path, static_cast<uint8_t>(kind));
  if (!node) return 0;
  // Menus already built keep their copies until they are built again.
  if (kind == 1) {
    // Kind 1 is a folder path, so its descendants go too; another kind frees the single node.
    DeleteMenuFolder(node);
  } else {
    FreeMenuNode(node);
  }
  return 0;
}
