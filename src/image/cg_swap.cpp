/*
 * Exchanges two CG nodes by swapping order keys, names and, by mode, some record fields, while the
 * records stay with their nodes. The areas are marked dirty both before and after, because the
 * exchange can change what is shown at either place.
 */
#include "image/cg_swap.h"

#include <utility>

#include "graphics/cg_record.h"
#include "graphics/dirty_areas.h"

namespace {

constexpr uint32_t kFolderHashBit = 0x80000000u;

uint32_t OwnNameHash(const ObjectTreeNode* node) {
  // The added top bit keeps a folder's hash apart from that of a CG with the same name.
  return TreeNameHash(node->name ? node->name : "", node->name_length) + (node->is_folder ? kFolderHashBit : 0);
}

}  // namespace

int SwapNodeOrder(ObjectTreeNode* first, ObjectTreeNode* second) {
  if (!first || !second) return 0;
  // Both keys are read first, because the first SetNodeOrder replaces one of them.
  const int64_t first_key = first->order_key, second_key = second->order_key;
  SetNodeOrder(first, second_key);
  SetNodeOrder(second, first_key);
  return 1;
}

int SwapCgNodes(ObjectTreeNode* first, ObjectTreeNode* second, int32_t mode) {
  if (!first || !second || first == second) return 0;
  PropagateCgDirtyRect(first);
  PropagateCgDirtyRect(second);
  SwapNodeOrder(first, second);
  // Each node owns its name copy: exchanging the copies gives each the other's name and length.
  std::swap(first->name, second->name);
  std::swap(first->name_length, second->name_length);
  // Recomputed, not swapped: the folder bit belongs to the node, and only the name has moved.
  first->name_hash = OwnNameHash(first);
  second->name_hash = OwnNameHash(second);
  CgRecord* a = CgRecordOf(first);
  CgRecord* b = CgRecordOf(second);
  if (a && b && a != b && (mode == 1 || mode == 2)) {
    std::swap(a->x, b->x);
    std::swap(a->y, b->y);
    if (mode == 2) {
      std::swap(a->visible, b->visible);
      std::swap(a->opacity, b->opacity);
      std::swap(a->mask_level, b->mask_level);
      std::swap(a->mask_softness, b->mask_softness);
      std::swap(a->blend_mode, b->blend_mode);
    }
  }
  PropagateCgDirtyRect(first);
  PropagateCgDirtyRect(second);
  return 0;
}
