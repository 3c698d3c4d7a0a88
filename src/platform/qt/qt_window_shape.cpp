// Window shapes from pictures: runs of pixels that are not opaque black.
#include <QRegion>
#include <vector>

#include "platform/gui_call_queue.h"
#include "platform/qt/qt_game_window.h"
#include "platform/window_host.h"

int BuildShapeRuns(const uint8_t* bgra, int32_t width, int32_t height, std::vector<ShapeRun>* runs) {
  runs->clear();
  if (!bgra || width <= 0 || height <= 0) return -1;
  const size_t row_bytes = size_t(width) * 4;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bgra + size_t(y) * row_bytes;
    int32_t x = 0;
    while (x < width) {
      // Black pixels lie outside the shape, whatever their alpha.
      while (x < width && (row[x * 4] | row[x * 4 + 1] | row[x * 4 + 2]) == 0) ++x;
      if (x == width) break;
      const int32_t left = x;
      while (x < width && (row[x * 4] | row[x * 4 + 1] | row[x * 4 + 2]) != 0) ++x;
      if (int32_t(runs->size()) + 1 >= kShapeRunLimit) {
        runs->clear();
        return -1;
      }
      runs->push_back({left, x, y});
    }
  }
  return 0;
}

int HostWindowSetShape(int32_t index, const ShapeRun* runs, int32_t count) {
  if (index < 0 || index >= kHostWindowCount || count < 0 || count >= kShapeRunLimit || (count > 0 && !runs)) return -1;
  std::vector<QRect> rects;
  rects.reserve(size_t(count));
  // Runs in row order that neither touch nor overlap make a region directly; others are joined.
  bool banded = true;
  for (int32_t i = 0; i < count; ++i) {
    const ShapeRun& r = runs[i];
    if (r.left < 0 || r.right <= r.left || r.y < 0) return -1;
    if (i > 0) {
      const ShapeRun& p = runs[i - 1];
      if (r.y < p.y || (r.y == p.y && r.left <= p.right)) banded = false;
    }
    rects.emplace_back(r.left, r.y, r.right - r.left, 1);
  }
  int result = -1;
  RunOnGuiThreadF([&] {
    GameWindow* w = QtWindowSlots[index].widget;
    if (!w) return;
    QRegion region;
    if (banded && !rects.empty()) {
      region.setRects(rects.data(), int(rects.size()));
    } else {
      for (const QRect& r : rects) region += r;
    }
    // An empty region would mean "no mask" to the window system; one pixel off-window cuts it all.
    if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);
    w->setMask(region);
    result = 0;
  });
  return result;
}

void HostWindowClearShape(int32_t index) {
  if (index < 0 || index >= kHostWindowCount) return;
  RunOnGuiThreadF([&] {
    if (GameWindow* w = QtWindowSlots[index].widget) w->clearMask();
  });
}
