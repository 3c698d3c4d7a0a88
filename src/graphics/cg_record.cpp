/*
 * Creates, shares and frees the reference-counted records that CG-tree nodes carry as payload,
 * together with the buffers those records own. Creation charges the record to the script memory
 * budget with a count of 1, attaching it to another node adds 1, and destroying a node takes 1
 * away. At zero the textures, pixels, frames and record go and the charge is refunded. The hooks
 * are file-wide state without a lock, and a hook hears only of nodes destroyed after it was
 * installed.
 */
#include "graphics/cg_record.h"

#include <cstdlib>
#include <cstring>

#include "graphics/alloc_zeroed.h"
#include "platform/charged_block.h"
#include "platform/memory_budget.h"
#include "platform/present.h"
#include "script/errors/error_report.h"

namespace {

CgNodeDestroyHook destroy_hooks[kCgNodeDestroyHookSlots];
CgTextureReleaseHook texture_release_hook;

void ReleaseCgRecord(CgRecord* r) {
  for (void*& texture : r->tile_textures) {
    if (texture && texture_release_hook) texture_release_hook(texture);
    texture = nullptr;
  }
  FreeCgPixels(r->pixels);
  // The frame entries are charged blocks but the table itself is plain heap memory, so the two are
  // freed differently.
  if (r->frame_table) {
    for (int i = 0; i < kCgFrameTableSize; ++i) FreeChargedBlock(r->frame_table[i]);
    std::free(r->frame_table);
  }
  std::free(r);
  RefundScriptMemory(sizeof(CgRecord));
}

}  // namespace

int CreateCgRecord(ObjectTreeNode* node) {
  if (!node) return 1;
  // Records count against the script memory budget too: a game could make any number of them.
  if (!ChargeScriptMemory(sizeof(CgRecord))) {
    RaiseError(100010, 1);
    return 1;
  }
  CgRecord* r = static_cast<CgRecord*>(AllocZeroed(sizeof(CgRecord)));
  if (!r) {
    // Undoes the charge made above, so a failed creation leaves the budget as it was.
    RefundScriptMemory(sizeof(CgRecord));
    RaiseError(100010, 1);
    return 1;
  }
  r->visible = 1;
  r->opacity = 256;
  r->width = 1;
  r->height = 1;
  r->mask_level = 256;
  r->sprite_setting23 = 128;
  r->sprite_setting24 = 0x808080;
  r->has_alpha = 0;
  r->ref_count = 1;
  // The old payload is overwritten without lowering its count, so the node must not hold a record
  // yet.
  node->payload = r;
  return 0;
}

CgRecord* NewCgRecord(ObjectTreeNode* node) {
  if (!node) return nullptr;
  if (CreateCgRecord(node) != 0) return nullptr;
  return CgRecordOf(node);
}

int AttachCgRecord(ObjectTreeNode* node, CgRecord* record) {
  if (node && record) {
    node->payload = record;
    record->ref_count += 1;
  }
  return 0;
}

CgRecord* ShareCgRecord(ObjectTreeNode* node, CgRecord* record) {
  if (!node) return nullptr;
  AttachCgRecord(node, record);
  return record;
}

void DestroyCgNode(ObjectTreeNode* node) {
  if (!node) return;
  CgRecord* r = CgRecordOf(node);
  // Hooks run while the node is still linked and its record alive; the record passed may be null.
  for (CgNodeDestroyHook hook : destroy_hooks) {
    if (hook) hook(node, r);
  }
  if (r) {
    // The record can outlive this node through another one sharing it, so the marks must not stay
    // behind.
    r->window_mark = 0;
    r->text_mark = 0;
  }
  if (node->parent) UnlinkTreeNode(node);
  node->payload = nullptr;
  if (r && r->ref_count >= 1) {
    r->ref_count -= 1;
    if (r->ref_count == 0) ReleaseCgRecord(r);
  }
  // The tree's root is a static node: it loses its record but is not freed.
  if (node != &CgTreeRoot) FreeTreeNode(node);
}

void DeleteCgChildren(ObjectTreeNode* folder) {
  if (!folder) return;
  ObjectTreeNode* child = folder->first_child;
  while (child) {
    // Read before the child is destroyed, since that frees the node holding the link.
    ObjectTreeNode* next = child->next_sibling;
    if (child->is_folder) DeleteCgChildren(child);
    DestroyCgNode(child);
    child = next;
  }
}

void DeleteCgFolder(ObjectTreeNode* folder) {
  DeleteCgChildren(folder);
  DestroyCgNode(folder);
}

int AddCgNodeDestroyHook(CgNodeDestroyHook hook) {
  // The whole list is searched for the hook before a free slot is taken, so it cannot be installed
  // twice.
  for (CgNodeDestroyHook& slot : destroy_hooks) {
    if (slot == hook) return 0;
  }
  for (CgNodeDestroyHook& slot : destroy_hooks) {
    if (!slot) {
      slot = hook;
      return 0;
    }
  }
  return -1;
}

void SetCgTextureReleaseHook(CgTextureReleaseHook hook) { texture_release_hook = hook; }

void ResetCgRecordHooks() {
  for (CgNodeDestroyHook& slot : destroy_hooks) slot = nullptr;
  texture_release_hook = nullptr;
}

void FreeCgPixels(uint8_t* pixels) {
  // Must come before the free: a window showing these pixels in place still has to copy them.
  PresentPixelsGone(pixels);
  FreeChargedBlock(pixels);
}

size_t CgPixelBufferSize(int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > kCgMaxSide || height > kCgMaxSide) return 0;
  // A 1 x 1 picture takes 4 * 2 + 4 = 12 bytes, so 0 can only mean a refused size.
  return static_cast<size_t>(width) * 4 * (static_cast<size_t>(height) + 1) + 4;
}
