/*
 * Keeps the changed places of a CG as a small array of rectangles with inclusive edges and cuts
 * them into disjoint ones on request. An added rectangle is clipped to the CG, checked for
 * containment and only then merged by area, so the array stays short but its parts may still
 * overlap. No parts with the valid flag set means nothing changed; with the flag clear, additions
 * are ignored until StartDirtyParts runs again.
 */
#include "graphics/dirty_parts.h"

#include <algorithm>

namespace {

// Rectangles here lie inside a CG (sides of at most 8192), so areas fit in 64 bits.
int64_t Area(const CgRect64& r) { return (r.right - r.left + 1) * (r.bottom - r.top + 1); }

CgRect64 Bounds(const CgRect64& a, const CgRect64& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool Contains(const CgRect64& outer, const CgRect64& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// The part of `r` inside width x height; false when nothing is.
bool ClipToCg(const CgRect64& r, int32_t width, int32_t height, CgRect64* out) {
  *out = {std::max<int64_t>(r.left, 0), std::max<int64_t>(r.top, 0), std::min<int64_t>(r.right, int64_t{width} - 1),
          std::min<int64_t>(r.bottom, int64_t{height} - 1)};
  return out->left <= out->right && out->top <= out->bottom;
}

// A few values in order (std::sort here makes GCC 12 see bounds it cannot prove).
template <class T>
void SortFew(T* v, int n) {
  for (int i = 1; i < n; ++i) {
    const T x = v[i];
    int j = i;
    for (; j > 0 && x < v[j - 1]; --j) v[j] = v[j - 1];
    v[j] = x;
  }
}

// Order is not kept: the last part moves into the gap, so a loop that removes while walking must
// allow for it.
void RemoveAt(CgDirtyParts* parts, int i) {
  parts->rects[i] = parts->rects[parts->count - 1];
  parts->count -= 1;
}

// Puts `r` in: merged into the first part with which it costs no area, again and again while the
// merged rectangle finds another such part.
void Insert(CgDirtyParts* parts, CgRect64 r) {
  for (bool merged = true; merged;) {
    merged = false;
    for (int i = 0; i < parts->count; ++i) {
      const CgRect64& p = parts->rects[i];
      // Edges are inclusive, so 10x10 parts at columns 0..9 and 10..19 of the same rows bound 200
      // pixels, no more than 100 + 100, and merge; at 0..9 and 15..24 they bound 250 and stay
      // apart.
      if (Area(Bounds(p, r)) <= Area(p) + Area(r)) {
        // `p` refers into the array, so the union is taken before RemoveAt overwrites that slot.
        r = Bounds(p, r);
        RemoveAt(parts, i);
        merged = true;
        break;
      }
    }
  }
  if (parts->count == kCgDirtyPartSlots) {
    // Full: the cheapest pair among the parts and `r` becomes one.
    int best_i = -1, best_j = -1;
    int64_t best_cost = INT64_MAX;
    // Index `count` stands for `r`, so its pairs are weighed too without a spare slot.
    for (int i = 0; i <= parts->count; ++i) {
      const CgRect64& a = i < parts->count ? parts->rects[i] : r;
      for (int j = 0; j < i; ++j) {
        const CgRect64& b = parts->rects[j];
        const int64_t cost = Area(Bounds(a, b)) - Area(a) - Area(b);
        if (cost < best_cost) best_cost = cost, best_i = i, best_j = j;
      }
    }
    const CgRect64 joined = Bounds(best_i < parts->count ? parts->rects[best_i] : r, parts->rects[best_j]);
    if (best_i == parts->count) {
      RemoveAt(parts, best_j);
    } else {
      // best_j < best_i: remove the later first so the earlier index stays right.
      RemoveAt(parts, best_i);
      RemoveAt(parts, best_j);
      parts->rects[parts->count++] = r;
    }
    // One slot is free by now, so this call cannot reach the full case again; it lets the joined
    // rectangle absorb further parts.
    Insert(parts, joined);
    return;
  }
  parts->rects[parts->count++] = r;
}

}  // namespace

void StartDirtyParts(CgDirtyParts* parts, const CgRect64& r, int32_t width, int32_t height) {
  parts->valid = 1;
  parts->count = 0;
  CgRect64 inside;
  if (ClipToCg(r, width, height, &inside)) parts->rects[parts->count++] = inside;
}

void AddDirtyPart(CgDirtyParts* parts, const CgRect64& r, int32_t width, int32_t height) {
  CgRect64 inside;
  if (!parts->valid || !ClipToCg(r, width, height, &inside)) return;
  for (int i = 0; i < parts->count; ++i) {
    if (Contains(parts->rects[i], inside)) return;
  }
  // Backwards, because the part that RemoveAt moves into slot i comes from the end and has already
  // been tested.
  for (int i = parts->count - 1; i >= 0; --i) {
    if (Contains(inside, parts->rects[i])) RemoveAt(parts, i);
  }
  Insert(parts, inside);
}

bool DirtyPartsSpan(const CgDirtyParts& parts, const CgRect64& r) {
  if (!parts.valid || parts.count == 0) return false;
  CgRect64 b = parts.rects[0];
  for (int i = 1; i < parts.count; ++i) b = Bounds(b, parts.rects[i]);
  return b.left == r.left && b.top == r.top && b.right == r.right && b.bottom == r.bottom;
}

void InvalidateDirtyParts(CgDirtyParts* parts) {
  parts->valid = 0;
  parts->count = 0;
}

void DisjointDirtyParts(const CgDirtyParts& parts, const CgRect64& within, std::vector<CgRect64>* out) {
  CgRect64 clipped[kCgDirtyPartSlots];
  int n = 0;
  int64_t edges[2 * kCgDirtyPartSlots];
  int edge_count = 0;
  // The valid flag is not consulted: parts emptied by InvalidateDirtyParts append nothing, so the
  // caller has to handle that case itself.
  for (int i = 0; i < parts.count && i < kCgDirtyPartSlots; ++i) {
    const CgRect64& p = parts.rects[i];
    const CgRect64 c{std::max(p.left, within.left), std::max(p.top, within.top), std::min(p.right, within.right),
                     std::min(p.bottom, within.bottom)};
    if (c.left > c.right || c.top > c.bottom) continue;
    clipped[n++] = c;
    edges[edge_count++] = c.top;
    // One past the bottom, where another band may begin: rows 0..9 and 5..14 give the edges 0, 5,
    // 10, 15 and so the bands 0..4, 5..9 and 10..14.
    edges[edge_count++] = c.bottom + 1;
  }
  SortFew(edges, edge_count);
  edge_count = static_cast<int>(std::unique(edges, edges + edge_count) - edges);
  // The spans of the band before, as indices into `out`, to extend when a band repeats them.
  size_t last_first = out->size(), last_end = out->size();
  for (int e = 0; e + 1 < edge_count; ++e) {
    const int64_t y0 = edges[e], y1 = edges[e + 1] - 1;
    std::pair<int64_t, int64_t> spans[kCgDirtyPartSlots];
    int span_count = 0;
    for (int i = 0; i < n; ++i) {
      // No part starts or ends inside a band, so each covers it wholly or not at all.
      if (clipped[i].top <= y0 && clipped[i].bottom >= y1) spans[span_count++] = {clipped[i].left, clipped[i].right};
    }
    SortFew(spans, span_count);
    int merged = 0;
    for (int i = 0; i < span_count; ++i) {
      // The + 1 joins spans that merely touch, such as 0..9 and 10..19.
      if (merged > 0 && spans[i].first <= spans[merged - 1].second + 1) {
        spans[merged - 1].second = std::max(spans[merged - 1].second, spans[i].second);
      } else {
        spans[merged++] = spans[i];
      }
    }
    bool same =
        merged > 0 && last_end - last_first == static_cast<size_t>(merged) && (*out)[last_first].bottom == y0 - 1;
    for (int i = 0; same && i < merged; ++i) {
      const CgRect64& above = (*out)[last_first + i];
      same = above.left == spans[i].first && above.right == spans[i].second;
    }
    if (same) {
      for (size_t i = last_first; i < last_end; ++i) (*out)[i].bottom = y1;
      continue;
    }
    // A band without spans leaves this range empty, so no rectangle is extended across a gap.
    last_first = out->size();
    for (int i = 0; i < merged; ++i) out->push_back({spans[i].first, y0, spans[i].second, y1});
    last_end = out->size();
  }
}
