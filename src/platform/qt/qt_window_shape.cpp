// Window shapes as masks of the game windows (the runs arrive checked).
#include <QRegion>
#include <vector>

#include "platform/gui_call_queue.h"
#include "platform/qt/qt_game_window.h"
#include "platform/window_host.h"

int QtSetShape(void*, int32_t index, const ShapeRun* runs, int32_t count) {
  std::vector<QRect> rects;
  rects.reserve(size_t(count));
  // Runs in row order that neither touch nor overlap make a region directly; others are joined.
  bool banded = true;
  for (int32_t i = 0; i < count; ++i) {
    const ShapeRun& r = runs[i];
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
    // The runs are in client coordinates; a menu bar above the client stays whole.
    if (const int top = w->ClientTop(); top > 0) {
      region.translate(0, top);
      region += QRect(0, 0, w->width(), top);
    }
    w->setMask(region);
    result = 0;
  });
  return result;
}

void QtClearShape(void*, int32_t index) {
  RunOnGuiThreadF([&] {
    if (GameWindow* w = QtWindowSlots[index].widget) w->clearMask();
  });
}
