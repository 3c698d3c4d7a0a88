// The monitors as the window system lists them.
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <limits>

#include "platform/display.h"
#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"

namespace {

DisplayRect RectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

std::vector<DisplayRect> DisplayMonitors() {
  std::vector<DisplayRect> monitors;
  RunOnGuiThreadF([&] {
    if (!GuiRunning()) return;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) monitors.push_back(RectOf(primary->geometry()));
    for (QScreen* s : QGuiApplication::screens()) {
      if (s != primary) monitors.push_back(RectOf(s->geometry()));
    }
  });
  return monitors;
}

bool DisplayWorkArea(DisplayRect* out) {
  bool known = false;
  RunOnGuiThreadF([&] {
    if (!GuiRunning()) return;
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
      *out = RectOf(primary->availableGeometry());
      known = true;
    }
  });
  return known;
}

int32_t DisplayMonitorNearest(int32_t x, int32_t y) {
  const std::vector<DisplayRect> monitors = DisplayMonitors();
  int32_t best = 0;
  int64_t best_distance = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < monitors.size(); ++i) {
    const DisplayRect& m = monitors[i];
    // Distance from the point to the rectangle on each axis (0 inside).
    const int64_t dx = x < m.x ? int64_t(m.x) - x : (x >= int64_t(m.x) + m.width ? int64_t(x) - m.x - m.width + 1 : 0);
    const int64_t dy = y < m.y ? int64_t(m.y) - y : (y >= int64_t(m.y) + m.height ? int64_t(y) - m.y - m.height + 1 : 0);
    const int64_t d = dx * dx + dy * dy;
    if (d < best_distance) {
      best_distance = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}
