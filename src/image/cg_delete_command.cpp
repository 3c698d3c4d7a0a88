/*
 * Resolves the script's path against the current CG folder and removes the node found there, a
 * folder by way of DeleteCgFolder.
 */
#include "image/cg_delete_command.h"

#include "graphics/cg_record.h"
#include "graphics/dirty_areas.h"
#include "script/object_tree.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"

int32_t CmdCgDelete() {
  if (DecodeCommandArgs(kSlotCgDelete) != 0) return -1;
  char path[kTreePathSize];
  const int8_t resolved = ResolveTreePath(path, ArgGiven(0) ? ArgStrValue(0) : "", CgCurrentDir, 0);
  if (resolved < 0) return -1;
  ObjectTreeNode* node = FindTreeNode(&CgTreeRoot, path, resolved == 1 ? 1 : 0);
  if (!CgRecordOf(node)) return 0;
  // Marking needs the live node, so it has to come before the deletion.
  PropagateCgDirtyRect(node);
  if (node->is_folder) {
    DeleteCgFolder(node);
  } else {
    DestroyCgNode(node);
  }
  return 0;
}
