// Small CG trees for tests: a root like the one start-up makes, folders with canvases and CGs with
// filled pixels, linked through the object tree.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/cg_record.h"
#include "script/object_tree.h"

// Empties the CG tree (freeing every node below the root) and gives the root a zeroed record of the
// given logical size, as start-up does. The current folder becomes "W0".
void ResetTestCgTree(int32_t root_width, int32_t root_height);
// Frees every node below the root and the root's record.
void ClearTestCgTree();

// A plain CG at an absolute path ("W0/a") with `order`, w x h pixels all `pixel` (B, G, R, A as a
// little-endian word 0xAARRGGBB).
ObjectTreeNode* AddTestCg(const char* path, int64_t order, int32_t width, int32_t height, uint32_t pixel);
// A folder at an absolute path with a zeroed canvas of w x h.
ObjectTreeNode* AddTestCgFolder(const char* path, int64_t order, int32_t width, int32_t height);

// Sets the rule-mask path (cut to 260 bytes).
void SetCgMaskPath(CgRecord* r, const char* path);

// Pixel access as 0xAARRGGBB words.
uint32_t CgPixel(const CgRecord* r, int32_t x, int32_t y);
void SetCgPixel(CgRecord* r, int32_t x, int32_t y, uint32_t pixel);
// Fills every pixel from a generator of (x, y).
template <class F>
void FillCgPixels(CgRecord* r, F f) {
  for (int32_t y = 0; y < r->height; ++y) {
    for (int32_t x = 0; x < r->width; ++x) SetCgPixel(r, x, y, f(x, y));
  }
}
// All pixels as words, row by row.
std::vector<uint32_t> CgPixelWords(const CgRecord* r);
