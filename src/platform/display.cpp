#include "platform/display.h"

#include <atomic>
#include <limits>

namespace {

std::vector<DisplayRect> NoMonitors(void*) { return {}; }
bool NoWorkArea(void*, DisplayRect*) { return false; }

const DisplayBackend kNoDisplay = {NoMonitors, NoWorkArea, nullptr};
std::atomic<const DisplayBackend*> g_backend{&kNoDisplay};

}  // namespace

void SetDisplayBackend(const DisplayBackend* backend) {
  g_backend.store(backend ? backend : &kNoDisplay, std::memory_order_release);
}

std::vector<DisplayRect> DisplayMonitors() {
  const DisplayBackend* b = g_backend.load(std::memory_order_acquire);
  return b->monitors(b->ctx);
}

bool DisplayWorkArea(DisplayRect* out) {
  const DisplayBackend* b = g_backend.load(std::memory_order_acquire);
  return b->work_area(b->ctx, out);
}

int32_t DisplayMonitorNearest(int32_t x, int32_t y) {
  const std::vector<DisplayRect> monitors = DisplayMonitors();
  int32_t best = 0;
  int64_t best_distance = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < monitors.size(); ++i) {
    const DisplayRect& m = monitors[i];
    // Distance from the point to the rectangle on each axis (0 inside).
    const int64_t dx = x < m.x ? int64_t(m.x) - x : (x >= int64_t(m.x) + m.width ? int64_t(x) - m.x - m.width + 1 : 0);
    const int64_t dy =
        y < m.y ? int64_t(m.y) - y : (y >= int64_t(m.y) + m.height ? int64_t(y) - m.y - m.height + 1 : 0);
    const int64_t d = dx * dx + dy * dy;
    if (d < best_distance) {
      best_distance = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}
