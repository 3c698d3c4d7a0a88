// What changed in the CG tree since the last presentation: per folder the rectangle to recompose
// and the area recomposed, and the clipping of a child against a folder's dirty rectangle.
#pragma once
#include <cstdint>

#include "graphics/cg_record.h"
#include "script/object_tree.h"

// The last clipped blit, written and read on the composing thread.
struct BlitRectRecord {
  int32_t src_x, src_y;
  int32_t dst_x, dst_y;
  int32_t width, height;
};
extern BlitRectRecord BlitRect;

// Marks the node's whole rectangle dirty in each folder above it (not clipped to the folder), and adds
// it to the folder's dirty parts.
void PropagateCgDirtyRect(ObjectTreeNode* node);
// Marks the node itself and every folder above it with their own placement rectangles. 0.
int MarkCgDirtyUpward(ObjectTreeNode* node);
// Merges the dirty rectangle (which 0) into the update rectangle, and its parts into the update's
// parts; a set whole-area flag is consumed and makes the update rectangle the whole CG (the parts of
// both then count no more: the rectangles hold).
void MergeDirtyRect(ObjectTreeNode* node, int which);
// Returns the node, its following siblings and everything below them to the clean state (no dirty
// parts; update parts valid and empty).
void ResetCgDirtyTree(ObjectTreeNode* node);

// Overlap code bits of a child against a rectangle.
constexpr int kOverlapTop = 1, kOverlapBottom = 2, kOverlapLeft = 4, kOverlapRight = 8;
// Clips the child's rectangle to the folder's dirty rectangle (which 0) into BlitRect. The code says
// which edges of the child lie outside; the caller guarantees that the two overlap.
void ClipBlitRect(const CgRecord* folder, const CgRecord* child, int code, int which);
// The same clip against any rectangle `d` of the folder, returned.
BlitRectRecord ClipBlitTo(const CgRect64& d, const CgRecord* child, int code);
// The overlap code of the child against `d`.
int OverlapCode(const CgRecord* child, const CgRect64& d);

// x + w - 1 without overflow (saturated at the int64 limits): a child's right or bottom edge.
int64_t CgFarEdge(int64_t position, int64_t size);
