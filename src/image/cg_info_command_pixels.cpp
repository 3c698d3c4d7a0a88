// The pixel queries of the CG information command.
#include <algorithm>
#include <cstring>

#include "graphics/dirty_areas.h"
#include "image/cg_info_command.h"
#include "script/commands/system_vars_sources.h"

namespace {

// Copying the bytes avoids any alignment demand on the pixel address. On a little-endian machine
// the fourth byte, alpha, lands in bits 24 to 31.
uint32_t PixelAt(const CgRecord* r, int64_t x, int64_t y) {
  uint32_t v;
  std::memcpy(&v, CgPixelAt(r, x, y), 4);
  return v;
}

bool HasPixels(const CgRecord* r) { return r->pixels && r->width >= 1 && r->height >= 1; }

}  // namespace

int64_t CgWindowPixelQuery(const ObjectTreeNode* node, int64_t window, bool has_x, int64_t x, bool has_y, int64_t y,
                           uint32_t part) {
  int32_t cursor_x = 0, cursor_y = 0, width = 0, height = 0;
  const int32_t shown = static_cast<int32_t>(std::clamp<int64_t>(window, 0, kGameWindowCount - 1));
  const bool has_window = SystemVarSources.window_view(shown, &cursor_x, &cursor_y, &width, &height);
  const CgRecord* r = CgRecordOf(node);
  if (!has_window || !r) return -1;
  if (!has_x) x = cursor_x;
  if (!has_y) y = cursor_y;
  // Tested after the cursor has filled in absent coordinates, so a cursor outside the window also
  // gives -1.
  if (x < 0 || y < 0 || x >= width || y >= height) return -1;
  // The CG's place on the window: its own position plus that of every named folder above it.
  uint64_t left = 0, top = 0;
  // A CG at x 30 in a folder at x 100 is placed at 130, so window column 135 reads its column 5.
  // The sums are unsigned so that extreme positions wrap instead of overflowing.
  for (const ObjectTreeNode* n = node; n && n->name; n = n->parent) {
    const CgRecord* nr = CgRecordOf(n);
    if (!nr) break;
    left += static_cast<uint64_t>(nr->x);
    top += static_cast<uint64_t>(nr->y);
  }
  const int64_t place_x = static_cast<int64_t>(left), place_y = static_cast<int64_t>(top);
  // CgFarEdge counts as the last column or row still inside, hence the strict comparison.
  if (!HasPixels(r) || x < place_x || y < place_y || x > CgFarEdge(place_x, r->width) ||
      y > CgFarEdge(place_y, r->height)) {
    return -1;
  }
  const uint32_t p = PixelAt(r, x - place_x, y - place_y);
  switch (part) {
    case 14: return p & 0xFFFFFF;
    case 15: return p >> 24;
    // The sign is kept: 0xFF000000 comes back as -16777216.
    default: return static_cast<int32_t>(p);
  }
}

int64_t CgPointColour(const CgRecord* record, int64_t x, int64_t y) {
  if (!HasPixels(record) || x < 0 || y < 0 || x >= record->width || y >= record->height) return -1;
  return PixelAt(record, x, y) & 0xFFFFFF;
}

int64_t CgOpaqueEdge(const CgRecord* record, int64_t edge) {
  if (edge < 1 || edge > 4) return 0;
  // -1 means not found yet and is also the answer when no pixel has alpha.
  int64_t top = -1, bottom = -1, left = -1, right = -1;
  if (HasPixels(record)) {
    for (int64_t y = 0; y < record->height; ++y) {
      const uint8_t* row = CgPixelAt(record, 0, y);
      for (int64_t x = 0; x < record->width; ++x) {
        if (row[x * 4 + 3] == 0) continue;
        // Rows ascend, so top is set once while bottom follows each later row that has such a
        // pixel.
        if (top < 0) top = y;
        bottom = y;
        if (left < 0 || x < left) left = x;
        if (x > right) right = x;
      }
    }
  }
  switch (edge) {
    case 1: return top;
    case 2: return bottom;
    case 3: return left;
    default: return right;
  }
}
