/*
 * Collects which areas of a tree of pictures need redrawing, and cuts a child picture down to such
 * an area. Changes go into dirty, a bounding rectangle with inclusive edges, and more finely into
 * dirty_parts; MergeDirtyRect adds both to the update area, and ResetCgDirtyTree starts the
 * collection over. For drawing, OverlapCode tells on which sides a child passes an area, and
 * ClipBlitTo turns that code into source, destination and size.
 */
#include "graphics/dirty_areas.h"

#include <algorithm>
#include <limits>

#include "graphics/dirty_parts.h"

BlitRectRecord BlitRect;

int64_t CgFarEdge(int64_t position, int64_t size) {
  int64_t end;
  if (__builtin_add_overflow(position, size - 1, &end)) {
    // Only a size above 0 can overflow upward, so its sign picks the limit. Without overflow,
    // position 10 and size 5 give 14.
    return size > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return end;
}

void PropagateCgDirtyRect(ObjectTreeNode* node) {
  for (ObjectTreeNode* c = node; c && c->parent; c = c->parent) {
    const CgRecord* cr = CgRecordOf(c);
    CgRecord* pr = CgRecordOf(c->parent);
    if (!cr || !pr) return;
    // Edges in 64 bits: a script may place a CG anywhere, and a 32-bit edge would wrap.
    const int64_t x = cr->x, y = cr->y;
    const int64_t r = CgFarEdge(x, cr->width), b = CgFarEdge(y, cr->height);
    // A child wholly outside its parent marks nothing there, but the walk goes on and still hands
    // the parent's own rectangle to the grandparent.
    if (x >= pr->width || y >= pr->height || r < 0 || b < 0) continue;
    pr->needs_redraw = 1;
    if (pr->dirty_count == 0 || !pr->has_dirty_rect) {
      pr->dirty = {x, y, r, b};
      pr->has_dirty_rect = 1;
      pr->dirty_count += 1;
      StartDirtyParts(&pr->dirty_parts, pr->dirty, pr->width, pr->height);
    } else {
      AddDirtyPart(&pr->dirty_parts, {x, y, r, b}, pr->width, pr->height);
      pr->dirty.left = std::min(pr->dirty.left, x);
      pr->dirty.top = std::min(pr->dirty.top, y);
      pr->dirty.right = std::max(pr->dirty.right, r);
      pr->dirty.bottom = std::max(pr->dirty.bottom, b);
    }
  }
}

// Marks the node itself as well as its ancestors, and counts up on each call, where
// PropagateCgDirtyRect counts only when it starts a rectangle.
int MarkCgDirtyUpward(ObjectTreeNode* node) {
  for (ObjectTreeNode* c = node; c; c = c->parent) {
    CgRecord* r = CgRecordOf(c);
    if (!r) break;
    const int64_t x = r->x, y = r->y;
    const int64_t right = CgFarEdge(x, r->width), bottom = CgFarEdge(y, r->height);
    r->needs_redraw = 1;
    // The rectangle is in the parent's coordinates here, so the parts cannot follow it.
    InvalidateDirtyParts(&r->dirty_parts);
    if (r->dirty_count == 0) {
      r->dirty = {0, 0, right, bottom};
    } else {
      r->dirty.left = std::min(r->dirty.left, x);
      r->dirty.top = std::min(r->dirty.top, y);
      r->dirty.right = std::max(r->dirty.right, right);
      r->dirty.bottom = std::max(r->dirty.bottom, bottom);
    }
    r->has_dirty_rect = 1;
    r->dirty_count += 1;
  }
  return 0;
}

void MergeDirtyRect(ObjectTreeNode* node, int which) {
  CgRecord* r = CgRecordOf(node);
  if (!r || which != 0) return;
  r->update.left = std::min(r->update.left, r->dirty.left);
  r->update.top = std::min(r->update.top, r->dirty.top);
  r->update.right = std::max(r->update.right, r->dirty.right);
  r->update.bottom = std::max(r->update.bottom, r->dirty.bottom);
  // Must be tested before whole_area_dirty is cleared below. Parts that do not span the rectangle
  // could leave changed pixels out of the update, so both lists are given up instead.
  if (!r->whole_area_dirty && DirtyPartsSpan(r->dirty_parts, r->dirty)) {
    for (int i = 0; i < r->dirty_parts.count; ++i)
      AddDirtyPart(&r->update_parts, r->dirty_parts.rects[i], r->width, r->height);
  } else {
    InvalidateDirtyParts(&r->update_parts);
    InvalidateDirtyParts(&r->dirty_parts);
  }
  if (r->whole_area_dirty) {
    r->whole_area_dirty = 0;
    r->update = {0, 0, int64_t{r->width} - 1, int64_t{r->height} - 1};
  }
}

void ResetCgDirtyTree(ObjectTreeNode* node) {
  for (ObjectTreeNode* n = node; n; n = n->next_sibling) {
    if (CgRecord* r = CgRecordOf(n)) {
      // A count of 0 is enough to drop the old rectangle: the next mark overwrites dirty instead
      // of widening it.
      r->dirty_count = 0;
      r->needs_redraw = 0;
      r->has_dirty_rect = 0;
      r->update = {kCgEmptyEdge, kCgEmptyEdge, -kCgEmptyEdge, -kCgEmptyEdge};
      InvalidateDirtyParts(&r->dirty_parts);
      StartDirtyParts(&r->update_parts, {0, 0, -1, -1}, r->width, r->height);
    }
    if (n->is_folder) ResetCgDirtyTree(n->first_child);
  }
}

int OverlapCode(const CgRecord* child, const CgRect64& d) {
  int code = 0;
  if (child->x < d.left) code |= kOverlapLeft;
  if (child->y < d.top) code |= kOverlapTop;
  if (CgFarEdge(child->x, child->width) > d.right) code |= kOverlapRight;
  if (CgFarEdge(child->y, child->height) > d.bottom) code |= kOverlapBottom;
  return code;
}

void ClipBlitRect(const CgRecord* folder, const CgRecord* child, int code, int which) {
  if (which != 0) return;
  BlitRect = ClipBlitTo(folder->dirty, child, code);
}

// The code must come from OverlapCode for the same d and child, and the two must meet: x 0, w 10
// against d.left 20 would give width -10. With x -10, w 100 and d from 0 to 49, the left and right
// bits are set and the result is src_x 10, dst_x 0, width 50.
BlitRectRecord ClipBlitTo(const CgRect64& d, const CgRecord* child, int code) {
  const int64_t x = child->x, y = child->y, w = child->width, h = child->height;
  const int64_t aw = d.right - d.left + 1, ah = d.bottom - d.top + 1;
  int64_t dst_x = x, src_x = 0, width = w;
  if (code & kOverlapLeft) {
    dst_x = d.left;
    src_x = d.left - x;
    width = (code & kOverlapRight) ? aw : w + x - d.left;
  } else if (code & kOverlapRight) {
    width = d.left + aw - x;
  }
  int64_t dst_y = y, src_y = 0, height = h;
  if (code & kOverlapTop) {
    dst_y = d.top;
    src_y = d.top - y;
    height = (code & kOverlapBottom) ? ah : h + y - d.top;
  } else if (code & kOverlapBottom) {
    height = d.top + ah - y;
  }
  return {static_cast<int32_t>(src_x), static_cast<int32_t>(src_y), static_cast<int32_t>(dst_x),
          static_cast<int32_t>(dst_y), static_cast<int32_t>(width), static_cast<int32_t>(height)};
}
