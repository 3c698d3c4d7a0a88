/*
 * Plays three backends (monitors, display modes, window placements) over one shared global, which
 * each receives as ctx. A mode change edits the monitor list itself, so later monitor queries
 * report the new size, and the list from before the first change is kept for the restore. Normal
 * calls take the lock and wait; the crash path just tries it.
 */
#include "platform/fake/fake_display.h"

#include <unistd.h>

FakeDisplay TheFakeDisplay;

namespace {

FakeDisplay& Display(void* ctx) { return *static_cast<FakeDisplay*>(ctx); }

std::vector<DisplayRect> Monitors(void* ctx) {
  std::lock_guard<std::mutex> g(Display(ctx).lock);
  return Display(ctx).monitors;
}

bool WorkArea(void* ctx, DisplayRect* out) {
  std::lock_guard<std::mutex> g(Display(ctx).lock);
  if (!Display(ctx).work_area_known) return false;
  *out = Display(ctx).work_area;
  return true;
}

const DisplayBackend kFakeDisplay = {Monitors, WorkArea, &TheFakeDisplay};

// The caller holds the lock. All four values must match, so a rectangle read before a mode change
// no longer finds its monitor afterwards. With identical monitors the first one wins.
int32_t MonitorIndex(const FakeDisplay& d, const DisplayRect& monitor) {
  for (size_t i = 0; i < d.monitors.size(); ++i) {
    const DisplayRect& m = d.monitors[i];
    if (m.x == monitor.x && m.y == monitor.y && m.width == monitor.width && m.height == monitor.height) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

std::vector<DisplayMode> Modes(void* ctx, const DisplayRect& monitor) {
  FakeDisplay& d = Display(ctx);
  std::lock_guard<std::mutex> g(d.lock);
  if (MonitorIndex(d, monitor) < 0) return {};
  // Without a mode list the monitor offers its present size at depth 32, so after a restore this
  // answer changes back too.
  if (d.modes.empty()) return {{monitor.width, monitor.height, 32}};
  return d.modes;
}

int32_t SetMode(void* ctx, const DisplayRect& monitor, const DisplayMode& mode) {
  FakeDisplay& d = Display(ctx);
  std::lock_guard<std::mutex> g(d.lock);
  const int32_t i = MonitorIndex(d, monitor);
  if (i < 0) return kDisplayModeMissing;
  bool listed = false;
  const std::vector<DisplayMode> modes =
      d.modes.empty() ? std::vector<DisplayMode>{{monitor.width, monitor.height, 32}} : d.modes;
  for (const DisplayMode& m : modes)
    listed |= m.width == mode.width && m.height == mode.height && m.depth == mode.depth;
  // An unlisted mode is reported missing even when refuse_changes is set; refusal applies to modes
  // that could otherwise be set.
  if (!listed) return kDisplayModeMissing;
  if (d.refuse_changes) return kDisplayModeRefused;
  // Saved before the first change alone: going from 1920x1080 to 1280x720 and then 800x600 still
  // restores 1920x1080. Saving again would lose the original size.
  if (d.before_changes.empty()) d.before_changes = d.monitors;
  // The position stays as it was and other monitors do not move. The next call for this monitor
  // must pass the resized rectangle.
  d.monitors[i].width = mode.width;
  d.monitors[i].height = mode.height;
  d.changes.push_back({i, mode});
  return kDisplayModeApplied;
}

void Restore(void* ctx) {
  FakeDisplay& d = Display(ctx);
  std::lock_guard<std::mutex> g(d.lock);
  // Counted even when there is no change to undo.
  ++d.restores;
  if (d.before_changes.empty()) return;
  d.monitors = d.before_changes;
  d.before_changes.clear();
}

void RestoreAfterCrash(void* ctx) {
  FakeDisplay& d = Display(ctx);
  // A blocking lock could wait forever if the signal interrupted the thread that holds it. When
  // the lock is taken, nothing is restored, counted or noted.
  std::unique_lock<std::mutex> g(d.lock, std::try_to_lock);
  if (!g.owns_lock()) return;
  ++d.crash_restores;
  if (d.crash_note_fd >= 0) {
    // The length leaves out the terminating zero. The negation is there because a plain void cast
    // does not quiet some compilers' unused-result warning for write.
    static const char kNote[] = "fake display: modes restored after a crash\n";
    (void)!write(d.crash_note_fd, kNote, sizeof kNote - 1);
  }
  if (d.before_changes.empty()) return;
  d.monitors = d.before_changes;
  d.before_changes.clear();
}

const DisplayModeBackend kFakeModes = {Modes, SetMode, Restore, RestoreAfterCrash, &TheFakeDisplay};

void SavePlacements(void* ctx) {
  std::lock_guard<std::mutex> g(Display(ctx).lock);
  ++Display(ctx).placement_saves;
}

void RestorePlacements(void* ctx) {
  std::lock_guard<std::mutex> g(Display(ctx).lock);
  ++Display(ctx).placement_restores;
}

const WindowPlacementBackend kFakePlacements = {SavePlacements, RestorePlacements, &TheFakeDisplay};

}  // namespace

void InstallFakeDisplay() {
  {
    std::lock_guard<std::mutex> g(TheFakeDisplay.lock);
    TheFakeDisplay.monitors = {{0, 0, 1920, 1080}};
    TheFakeDisplay.work_area_known = true;
    TheFakeDisplay.work_area = {0, 0, 1920, 1040};
    TheFakeDisplay.modes.clear();
    TheFakeDisplay.refuse_changes = false;
    TheFakeDisplay.changes.clear();
    TheFakeDisplay.before_changes.clear();
    TheFakeDisplay.restores = TheFakeDisplay.crash_restores = 0;
    TheFakeDisplay.crash_note_fd = -1;
    TheFakeDisplay.placement_saves = TheFakeDisplay.placement_restores = 0;
  }
  SetDisplayBackend(&kFakeDisplay);
  SetDisplayModeBackend(&kFakeModes);
  SetWindowPlacementBackend(&kFakePlacements);
}

void RemoveFakeDisplay() {
  SetWindowPlacementBackend(nullptr);
  SetDisplayModeBackend(nullptr);
  SetDisplayBackend(nullptr);
}
