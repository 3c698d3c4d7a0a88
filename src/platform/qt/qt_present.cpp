// CPU presentation into the pictures the game windows keep. The copy runs on the presenting thread
// under the window's picture lock; only the repaint request goes to the GUI thread.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gui_call_queue.h"
#include "platform/present.h"
#include "platform/qt/qt_game_window.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// The destination rectangle clipped to the picture, as [x0, x1) x [y0, y1).
struct Span {
  int32_t x0, y0, x1, y1;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

Span Clip(int32_t x, int32_t y, int32_t w, int32_t h, const QImage& surface) {
  const int64_t x1 = std::min<int64_t>(int64_t(x) + w, surface.width());
  const int64_t y1 = std::min<int64_t>(int64_t(y) + h, surface.height());
  return {std::max(x, 0), std::max(y, 0), int32_t(std::max<int64_t>(x1, 0)), int32_t(std::max<int64_t>(y1, 0))};
}

// Asks the GUI thread to repaint what changed, once until it has done so.
void RequestRepaint(int32_t index, QtWindowSlot& slot, const QRect& changed) {
  {
    std::lock_guard<std::mutex> g(slot.lock);
    slot.pending_update |= changed;
    if (slot.update_posted) return;
    slot.update_posted = true;
  }
  const bool posted = PostToGuiThread([index] {
    QtWindowSlot& s = QtWindowSlots[index];
    if (s.widget) {
      s.widget->FlushPendingUpdate();
      return;
    }
    std::lock_guard<std::mutex> g(s.lock);
    s.pending_update = QRect();
    s.update_posted = false;
  });
  if (!posted) {
    std::lock_guard<std::mutex> g(slot.lock);
    slot.update_posted = false;
  }
}

// Source column (or row) for each destination column of [d0, d1) when [s, s + sn) is stretched over
// [d, d + dn): the nearest pixel at or left of the destination pixel's start. -1 outside the source.
void NearestMap(int32_t d, int32_t dn, int32_t s, int32_t sn, int32_t src_size, int32_t d0, int32_t d1,
                std::vector<int32_t>* map) {
  map->resize(size_t(d1 - d0));
  for (int32_t i = d0; i < d1; ++i) {
    const int64_t v = int64_t(s) + (int64_t(i) - d) * sn / dn;
    (*map)[size_t(i - d0)] = (v >= 0 && v < src_size) ? int32_t(v) : -1;
  }
}

}  // namespace

int PresentPicture(int32_t index, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const void* pixels,
                   int32_t src_width, int32_t src_height, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  if (index < 0 || index >= kHostWindowCount) return -1;
  QtWindowSlot& slot = QtWindowSlots[index];
  QRect changed;
  {
    std::lock_guard<std::mutex> g(slot.lock);
    if (!slot.exists) return -1;
    if (!pixels || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || src_width <= 0 || src_height <= 0) return 0;
    const Span span = Clip(dx, dy, dw, dh, slot.surface);
    if (span.Empty()) return 0;
    const uint32_t* src = static_cast<const uint32_t*>(pixels);
    // Kept per thread so that presenting a frame allocates nothing once the sizes settle.
    thread_local std::vector<int32_t> cols, rows;
    NearestMap(dx, dw, sx, sw, src_width, span.x0, span.x1, &cols);
    NearestMap(dy, dh, sy, sh, src_height, span.y0, span.y1, &rows);
    const bool one_to_one = dw == sw && dh == sh;
    // 1:1, columns map in order without gaps: the stretch [x_in, x_end) lies inside the source.
    int32_t x_in = span.x0, x_end = span.x0;
    if (one_to_one) {
      while (x_in < span.x1 && cols[size_t(x_in - span.x0)] < 0) ++x_in;
      x_end = x_in;
      while (x_end < span.x1 && cols[size_t(x_end - span.x0)] >= 0) ++x_end;
    }
    for (int32_t y = span.y0; y < span.y1; ++y) {
      const int32_t row = rows[size_t(y - span.y0)];
      if (row < 0) continue;
      const uint32_t* src_row = src + size_t(row) * size_t(src_width);
      uint32_t* dst = reinterpret_cast<uint32_t*>(slot.surface.scanLine(y));
      if (one_to_one) {
        if (x_in < x_end) {
          const uint32_t* s = src_row + cols[size_t(x_in - span.x0)];
          for (int32_t i = 0; i < x_end - x_in; ++i) dst[x_in + i] = s[i] | kOpaque;
        }
      } else {
        for (int32_t x = span.x0; x < span.x1; ++x) {
          const int32_t col = cols[size_t(x - span.x0)];
          if (col >= 0) dst[x] = src_row[col] | kOpaque;
        }
      }
    }
    changed = QRect(span.x0, span.y0, span.x1 - span.x0, span.y1 - span.y0);
  }
  RequestRepaint(index, slot, changed);
  return 0;
}

int PresentFill(int32_t index, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t bgrx) {
  if (index < 0 || index >= kHostWindowCount) return -1;
  QtWindowSlot& slot = QtWindowSlots[index];
  QRect changed;
  {
    std::lock_guard<std::mutex> g(slot.lock);
    if (!slot.exists) return -1;
    if (width <= 0 || height <= 0) return 0;
    const Span span = Clip(x, y, width, height, slot.surface);
    if (span.Empty()) return 0;
    for (int32_t row = span.y0; row < span.y1; ++row) {
      uint32_t* dst = reinterpret_cast<uint32_t*>(slot.surface.scanLine(row));
      std::fill(dst + span.x0, dst + span.x1, bgrx | kOpaque);
    }
    changed = QRect(span.x0, span.y0, span.x1 - span.x0, span.y1 - span.y0);
  }
  RequestRepaint(index, slot, changed);
  return 0;
}

bool PresentSnapshot(int32_t index, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  if (index < 0 || index >= kHostWindowCount) return false;
  QtWindowSlot& slot = QtWindowSlots[index];
  std::lock_guard<std::mutex> g(slot.lock);
  if (!slot.exists) return false;
  *width = slot.surface.width();
  *height = slot.surface.height();
  pixels->resize(size_t(*width) * size_t(*height));
  for (int32_t y = 0; y < *height; ++y) {
    std::memcpy(pixels->data() + size_t(y) * size_t(*width), slot.surface.constScanLine(y), size_t(*width) * 4);
  }
  return true;
}
