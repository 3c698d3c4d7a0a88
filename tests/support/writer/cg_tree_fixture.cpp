/*
 * Builds and tears down CG trees under the global CgTreeRoot, which all tests in the process
 * share. A reset comes first, since it gives the root its record; nodes are then added by path,
 * each with a record and a zeroed pixel buffer that can be filled or read back one word at a time.
 */
#include "support/writer/cg_tree_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/alloc_zeroed.h"
#include "platform/charged_block.h"

namespace {

// Returns null only when the node itself cannot be made. If the record or the pixel block fails,
// the node is still returned without it.
ObjectTreeNode* AddNode(const char* path, int64_t order, int32_t width, int32_t height, uint8_t is_folder) {
  ObjectTreeNode* node = CreateTreeNode(&CgTreeRoot, path, is_folder, order);
  if (!node) return nullptr;
  CgRecord* r = NewCgRecord(node);
  if (!r) return node;
  r->width = width;
  r->height = height;
  const size_t bytes = CgPixelBufferSize(width, height);
  r->pixels = static_cast<uint8_t*>(ResizeChargedBlock(nullptr, bytes));
  if (r->pixels) std::memset(r->pixels, 0, bytes);
  return node;
}

}  // namespace

void ClearTestCgTree() {
  DeleteCgChildren(&CgTreeRoot);
  if (CgRecord* r = CgRecordOf(&CgTreeRoot)) {
    FreeCgPixels(r->pixels);
    std::free(r);
  }
  // Leaves no pointer to the freed record, which the next reset would otherwise meet when it
  // clears the tree again.
  CgTreeRoot.payload = nullptr;
}

// Clearing has to come first, because the old root record is reachable only through the payload
// replaced below. The root gets a size but no pixel buffer.
void ResetTestCgTree(int32_t root_width, int32_t root_height) {
  ClearTestCgTree();
  ResetObjectTrees();
  auto* r = static_cast<CgRecord*>(AllocZeroed(sizeof(CgRecord)));
  r->width = root_width;
  r->height = root_height;
  CgTreeRoot.payload = r;
  CgTreeRoot.is_folder = 1;
}

ObjectTreeNode* AddTestCg(const char* path, int64_t order, int32_t width, int32_t height, uint32_t pixel) {
  ObjectTreeNode* node = AddNode(path, order, width, height, 0);
  if (CgRecord* r = CgRecordOf(node)) FillCgPixels(r, [&](int32_t, int32_t) { return pixel; });
  return node;
}

ObjectTreeNode* AddTestCgFolder(const char* path, int64_t order, int32_t width, int32_t height) {
  return AddNode(path, order, width, height, 1);
}

void SetCgMaskPath(CgRecord* r, const char* path) { std::snprintf(r->mask_path, sizeof(r->mask_path), "%s", path); }

// Rows are packed without padding, four bytes a pixel: at width 10, (2, 1) lies at byte (10 + 2) *
// 4 = 48. The point must be inside the CG, as nothing checks it.
uint32_t CgPixel(const CgRecord* r, int32_t x, int32_t y) {
  uint32_t v;
  std::memcpy(&v, r->pixels + (static_cast<int64_t>(y) * r->width + x) * 4, 4);
  return v;
}

void SetCgPixel(CgRecord* r, int32_t x, int32_t y, uint32_t pixel) {
  std::memcpy(r->pixels + (static_cast<int64_t>(y) * r->width + x) * 4, &pixel, 4);
}

std::vector<uint32_t> CgPixelWords(const CgRecord* r) {
  std::vector<uint32_t> out;
  out.reserve(static_cast<size_t>(r->width) * r->height);
  for (int32_t y = 0; y < r->height; ++y) {
    for (int32_t x = 0; x < r->width; ++x) out.push_back(CgPixel(r, x, y));
  }
  return out;
}
