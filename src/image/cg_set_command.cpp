/*
 * Carries out one CG set command: it decodes the arguments, resolves the path, finds or creates
 * the node, and then applies the given keywords in a fixed order. The image comes first, so mask,
 * position and size act on the new picture. Steps that alter the look set one changed flag, and
 * the node's area is marked dirty once at the end; moves, loads and resizes also mark the old area
 * before they alter it. An error part way returns at once and leaves the earlier keywords applied.
 */
#include "image/cg_set_command.h"

#include <cstring>

#include "graphics/cg_record.h"
#include "graphics/dirty_areas.h"
#include "image/cg_assign_ops.h"
#include "image/cg_folder.h"
#include "image/cg_set_command_parts.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "script/vm/stop_flag.h"

namespace {

// Argument numbers of the command. Numbers 14 to 28 are handled by ApplyCgSpriteSettings, which
// has its own list.
enum Keyword : uint8_t {
  kPath = 0,
  kVisible = 1,
  kOpacity = 2,
  kX = 3,
  kY = 4,
  kWidth = 5,
  kHeight = 6,
  kOrder = 7,
  kImage = 29,
  kShare = 30,
  kMaskCg = 31,
  kMaskLevel = 33,
  kMaskPath = 34,
  kMaskSoftness = 35,
  kBlendMode = 36,
};

// The check switch that makes a missing CG without a creating keyword an error.
constexpr int kMissingCgSwitch = 1;

const char* StrOr(uint32_t keyword) { return ArgGiven(keyword) ? ArgStrValue(keyword) : ""; }

// A new plain CG at `path`: with keyword 29 a record of its own, else sharing keyword 30's CG.
// The node, or null (-1 for the command) after an error or for an empty keyword 30.
ObjectTreeNode* CreatePlainCg(const char* path, int64_t order_key) {
  // Checked before anything is looked up or created, so the error leaves the tree as it was.
  if (!ArgGiven(kOrder)) {
    RaiseScriptErrorF(100240, 1, CommandName(kSlotCgSet));
    return nullptr;
  }
  CgRecord* shared = nullptr;
  // Keyword 29 wins when both are given; keyword 30 is then not read.
  if (!ArgGiven(kImage)) {
    const char* source = ArgStrValue(kShare);
    if (source[0] == '\0') return nullptr;
    char source_path[kTreePathSize];
    if (ResolveTreePath(source_path, source, CgCurrentDir, 0) < 0) return nullptr;
    // The source CG is found before the new node is made, so a bad source needs no clean-up.
    shared = CgRecordOf(FindTreeNode(&CgTreeRoot, source_path, 0));
    if (!shared) {
      RaiseScriptErrorF(101250, 1, CommandName(kSlotCgSet), source_path);
      return nullptr;
    }
  }
  ObjectTreeNode* node = CreateTreeNode(&CgTreeRoot, path, 0, order_key);
  if (!node) return nullptr;
  if (shared) {
    ShareCgRecord(node, shared);
  } else if (!NewCgRecord(node)) {
    // No node without a record stays in the tree.
    UnlinkTreeNode(node);
    // Unlinking comes first, so the tree never holds a freed node.
    FreeTreeNode(node);
    return nullptr;
  }
  return node;
}

// Keywords 3 and 4: a position cut to 32 bits. A move marks the old area first.
bool MovePosition(ObjectTreeNode* node, int64_t* field, uint32_t keyword) {
  // The stored value is 64-bit but wraps like a 32-bit one: a result of 2147483648 is kept as
  // -2147483648.
  const int64_t v = static_cast<int32_t>(ApplyAssignOp(ArgAssignOp(keyword), *field, ArgIntValue(keyword)));
  if (v == *field) return false;
  // The marking must come before the store, while the record still has the old position. The
  // caller marks the new area because of the true result.
  if (node->is_folder) {
    MarkCgDirtyUpward(node);
  } else {
    PropagateCgDirtyRect(node);
  }
  *field = v;
  return true;
}

}  // namespace

bool CopyCgText(char (&out)[kCgTextSize], const char* text) {
  const size_t length = strnlen(text, kArgStringSize);
  // Leaves room for the terminator, so out[keep] is inside the buffer.
  const uint32_t keep = SjisFitLength(text, static_cast<uint32_t>(length), kCgTextSize - 1);
  // The second test catches a shortened text: with "abc" stored and "ab" given, the first two
  // bytes match but out[2] is still 'c'. Both tests must run before the copy.
  const bool changed = std::strncmp(out, text, keep) != 0 || out[keep] != '\0';
  std::memcpy(out, text, keep);
  out[keep] = '\0';
  return changed;
}

int32_t CmdCgSet() {
  if (DecodeCommandArgs(kSlotCgSet) != 0) return -1;
  char path[kTreePathSize];
  const int8_t resolved = ResolveTreePath(path, StrOr(kPath), CgCurrentDir, 0);
  if (resolved < 0) return -1;
  // A result of 1 means the path names a folder; the lookup and the creation below depend on this
  // kind.
  const bool folder = resolved == 1;
  ObjectTreeNode* node = FindTreeNode(&CgTreeRoot, path, folder ? 1 : 0);
  bool changed = false;

  int64_t order_key = -1;
  if (ArgGiven(kOrder)) {
    // Without a node the assignment operator works from 1, since there is no stored key yet.
    order_key = ApplyAssignOpMin(ArgAssignOp(kOrder), node ? node->order_key : 1, ArgIntValue(kOrder), 1);
    if (node) {
      SetNodeOrder(node, order_key);
      // Set without comparing keys, so giving keyword 7 for an existing node repaints even if the
      // key stays the same.
      changed = true;
    }
  }

  if (!node) {
    if (folder) {
      if (ArgGiven(kImage) || ArgGiven(kShare)) return RaiseScriptErrorF(101280, 1, CommandName(kSlotCgSet));
      // A missing folder is created only when size and order are all given; otherwise the command
      // does nothing and is no error.
      if (!ArgGiven(kWidth) || !ArgGiven(kHeight) || !ArgGiven(kOrder)) return 0;
      if (!CreateCgFolder(path, static_cast<int32_t>(ArgIntValue(kWidth)), static_cast<int32_t>(ArgIntValue(kHeight)),
                          order_key)) {
        return -1;
      }
      // The new node is looked up by its path and then runs through the keywords below like an
      // existing one, so its size also passes through ResizeCgFolder.
      node = FindTreeNode(&CgTreeRoot, path, 1);
    } else if (!ArgGiven(kImage) && !ArgGiven(kShare)) {
      if (CheckSwitchTable[kMissingCgSwitch]) { return RaiseScriptErrorF(101230, 1, CommandName(kSlotCgSet), path); }
      return 0;
    } else {
      node = CreatePlainCg(path, order_key);
    }
    if (!node) return -1;
  }
  CgRecord* record = CgRecordOf(node);
  // Only a failed creation leaves a node without a record, and that node is never kept.
  if (!record) return -1;

  if (ArgGiven(kImage)) {
    // Reached for a folder that already existed; a new one with an image was refused above.
    if (folder) return RaiseScriptErrorF(101280, 1, CommandName(kSlotCgSet));
    // Marked before the load, which may replace the size this area depends on.
    PropagateCgDirtyRect(node);
    if (LoadCgImage(record, ArgStrValue(kImage)) != 0) {
      StopFlag.store(1);
      return -1;
    }
    changed = true;
  }
  // Runs before the resize, so the mask CG has to match the size of the loaded image, not keywords
  // 5 and 6.
  if (ArgGiven(kMaskCg) && ArgStrValue(kMaskCg)[0] != '\0') {
    if (ApplyMaskCgAlpha(record, ArgStrValue(kMaskCg)) != 0) return -1;
  }
  if (ArgGiven(kMaskPath)) CopyCgText(record->mask_path, ArgStrValue(kMaskPath));

  if (ArgGiven(kVisible)) changed |= StoreCgField(&record->visible, ArgIntValue(kVisible));
  if (ArgGiven(kOpacity)) {
    changed |= StoreCgField(
        &record->opacity, ApplyAssignOpClamped(ArgAssignOp(kOpacity), record->opacity, ArgIntValue(kOpacity), 0, 256));
  }
  if (ArgGiven(kX)) changed |= MovePosition(node, &record->x, kX);
  if (ArgGiven(kY)) changed |= MovePosition(node, &record->y, kY);

  // One of the two is enough to get here; a folder then keeps its other side, while ResizeCgImage
  // insists on both.
  if (ArgGiven(kWidth) || ArgGiven(kHeight)) {
    const int r = folder ? ResizeCgFolder(node, record) : ResizeCgImage(node, record);
    if (r != 0) return -1;
  }

  if (ArgGiven(kMaskLevel)) {
    changed |= StoreCgField(&record->mask_level, ApplyAssignOpClamped(ArgAssignOp(kMaskLevel), record->mask_level,
                                                                      ArgIntValue(kMaskLevel), 0, 256));
  }
  if (ArgGiven(kMaskSoftness)) changed |= StoreCgField(&record->mask_softness, ArgIntValue(kMaskSoftness));
  if (ArgGiven(kBlendMode)) changed |= StoreCgField(&record->blend_mode, ArgIntValue(kBlendMode));
  changed |= ApplyCgSpriteSettings(record);

  // Comes last, when position and size are final, so the area marked is the new one.
  if (changed) PropagateCgDirtyRect(node);
  return 0;
}
