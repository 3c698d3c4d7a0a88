/*
 * Builds a folder node with its record and a zeroed canvas, and takes the node back out when a
 * later step fails.
 */
#include "image/cg_folder.h"

#include <cstring>

#include "graphics/cg_record.h"
#include "graphics/dirty_areas.h"
#include "image/image_pixel_buffer.h"
#include "script/object_tree.h"

CgRecord* CreateCgFolder(const char* path, int32_t width, int32_t height, int64_t order_key) {
  ObjectTreeNode* node = CreateTreeNode(&CgTreeRoot, path, 1, order_key);
  if (!node) return nullptr;
  CgRecord* record = NewCgRecord(node);
  if (!record) {
    UnlinkTreeNode(node);
    FreeTreeNode(node);
    return nullptr;
  }
  record->width = width;
  record->height = height;
  uint8_t* canvas = AllocCgPixels(nullptr, width, height, nullptr);
  if (!canvas) {
    DestroyCgNode(node);
    return nullptr;
  }
  // Clears one row and one pixel beyond the picture: 100 x 50 takes 400 * 51 + 4 = 20404 bytes.
  std::memset(canvas, 0, static_cast<size_t>(width) * 4 * (static_cast<size_t>(height) + 1) + 4);
  record->pixels = canvas;
  record->has_dirty_rect = 1;
  record->whole_area_dirty = 1;
  record->dirty = {0, 0, int64_t{width} - 1, int64_t{height} - 1};
  MarkCgDirtyUpward(node);
  return record;
}
