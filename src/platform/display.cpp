/*
 * Routes monitor queries, display mode changes and the saving of window places to three separately
 * installed backends. Each is held as an atomic pointer that falls back to a do-nothing table, so
 * it is never null and the functions call through it unchecked. The nearest-monitor search works
 * on whatever list the monitor backend returns, and the default mode backend takes its depth from
 * the desktop geometry.
 */
#include "platform/display.h"

#include <atomic>
#include <limits>

#include "platform/host_facts.h"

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

// Compares squared distances to each rectangle. The right and bottom edges are exclusive: for a
// monitor at x 0 with width 1920, x 1919 gives 0 and x 1920 gives 1.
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
    // The strict comparison keeps the earlier monitor on a tie, so the primary one wins when it is
    // among the nearest.
    if (d < best_distance) {
      best_distance = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

namespace {

// Without mode changes a monitor has one mode: the one it shows.
std::vector<DisplayMode> CurrentModeOnly(void*, const DisplayRect& monitor) {
  HostDesktop desktop = {};
  HostDesktopGeometry(&desktop);
  return {{monitor.width, monitor.height, desktop.depth}};
}

// Nothing is changed here: a request counts as applied only when width, height and depth all equal
// the mode already shown.
int32_t SetCurrentModeOnly(void* ctx, const DisplayRect& monitor, const DisplayMode& mode) {
  for (const DisplayMode& m : CurrentModeOnly(ctx, monitor)) {
    if (m.width == mode.width && m.height == mode.height && m.depth == mode.depth) return kDisplayModeApplied;
  }
  return kDisplayModeMissing;
}

// Shared by both default tables, for restoring modes and for saving and restoring window places.
void NothingToRestore(void*) {}

const DisplayModeBackend kNoModeChanges = {CurrentModeOnly, SetCurrentModeOnly, NothingToRestore, NothingToRestore,
                                           nullptr};
std::atomic<const DisplayModeBackend*> g_modes{&kNoModeChanges};

const WindowPlacementBackend kNoPlacements = {NothingToRestore, NothingToRestore, nullptr};
std::atomic<const WindowPlacementBackend*> g_placements{&kNoPlacements};

}  // namespace

std::vector<DisplayMode> DisplayModesOf(const DisplayRect& monitor) {
  const DisplayModeBackend* b = g_modes.load(std::memory_order_acquire);
  return b->modes(b->ctx, monitor);
}

int32_t DisplaySetMode(const DisplayRect& monitor, const DisplayMode& mode) {
  const DisplayModeBackend* b = g_modes.load(std::memory_order_acquire);
  return b->set_mode(b->ctx, monitor, mode);
}

void DisplayRestoreModes() {
  const DisplayModeBackend* b = g_modes.load(std::memory_order_acquire);
  b->restore(b->ctx);
}

void DisplayRestoreModesAfterCrash() {
  const DisplayModeBackend* b = g_modes.load(std::memory_order_acquire);
  b->restore_after_crash(b->ctx);
}

void SetDisplayModeBackend(const DisplayModeBackend* backend) {
  // Swapping in one step hands each old backend to exactly one caller, so concurrent installs
  // cannot both restore the same one.
  const DisplayModeBackend* old = g_modes.exchange(backend ? backend : &kNoModeChanges, std::memory_order_acq_rel);
  // Installing the same backend again keeps its mode changes. Otherwise the old backend's restore
  // runs after the swap, so it and its context must stay valid until this returns.
  if (old != backend) old->restore(old->ctx);
}

void SaveWindowPlacements() {
  const WindowPlacementBackend* b = g_placements.load(std::memory_order_acquire);
  b->save(b->ctx);
}

void RestoreWindowPlacements() {
  const WindowPlacementBackend* b = g_placements.load(std::memory_order_acquire);
  b->restore(b->ctx);
}

void SetWindowPlacementBackend(const WindowPlacementBackend* backend) {
  g_placements.store(backend ? backend : &kNoPlacements, std::memory_order_release);
}
