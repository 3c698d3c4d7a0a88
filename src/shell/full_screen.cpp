#include "shell/full_screen.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/cg_record.h"
#include "graphics/cpu_present.h"
#include "graphics/display_geometry.h"
#include "graphics/gpu_device.h"
#include "platform/display.h"
#include "platform/text_sjis.h"
#include "platform/window_host.h"
#include "script/errors/error_report.h"
#include "script/vm/stop_flag.h"
#include "shell/appended_data.h"
#include "shell/frame_step.h"
#include "shell/user_settings.h"
#include "shell/window_messages.h"
#include "shell/window_records.h"
#include "shell/window_size.h"

MonitorRectsRecord MonitorRects = {};

namespace {

// At most this many modes are looked at in the search.
constexpr int32_t kModeSearchLimit = 9999;
// Frames during which the window keeps the sizing border that leaving full screen gives it.
constexpr int32_t kFrameStyleFrames = 20;

void NoMenu(WindowRecord*) {}
void NoRebuild(WindowRecord*, bool) {}
bool NoMenuHeld() { return false; }
int32_t NoBarHeight() { return 0; }
void NoBar(bool) {}
const FullScreenMenuHooks kNoMenuHooks = {NoMenu, NoRebuild, NoMenuHeld, NoBarHeight, NoBar};
std::atomic<const FullScreenMenuHooks*> g_menu{&kNoMenuHooks};

// Where the window stood before full screen, and its style, to go back to.
HostWindowGeometry g_windowed_place = {};
bool g_windowed_place_known = false;
uint32_t g_windowed_style = 0;
bool g_windowed_style_known = false;

const std::string& NoSuchModeText() {
  static const std::string text = Utf8ToCp932("PC環境が %d x %d 解像度でのフルスクリーンに対応していません。");
  return text;
}

DisplayRect MonitorAt(int32_t m) {
  return {MonitorRects.left[m], MonitorRects.top[m], MonitorRects.width[m], MonitorRects.height[m]};
}

uint32_t SaverBit() { return AppendedDataState.ScreenSaverBuild ? kHostStyleTopmost : 0u; }

// The window's style before full screen without its sizing border: a frameless window stays
// frameless, a removed maximise box stays removed.
uint32_t WindowedStyle(const WindowRecord* record) {
  const uint32_t style = g_windowed_style_known ? g_windowed_style : GameWindowStyle(record);
  return style & ~kHostStyleResizable;
}

void CursorToCentre(const DisplayRect& m) { HostSetCursorPos(m.x + m.width / 2, m.y + m.height / 2); }

// The smallest mode of the monitor's aspect ratio that holds the game at the full-screen depth;
// the monitor's own size when none does.
void SearchOutputSize(const WindowRecord* record, const DisplayRect& monitor, int32_t* ow, int32_t* oh) {
  *ow = monitor.width;
  *oh = monitor.height;
  if (!DisplayModeSearch) return;
  const int64_t aspect = int64_t{monitor.width} * 1000 / monitor.height;
  if (aspect <= 0) return;
  int32_t best_w = INT32_MAX, best_h = INT32_MAX;
  const LogicalSize size = record->logical_size.load();
  const std::vector<DisplayMode> modes = DisplayModesOf(monitor);
  const size_t n = std::min(modes.size(), static_cast<size_t>(kModeSearchLimit) + 1);
  for (size_t i = 0; i < n; ++i) {
    const DisplayMode& m = modes[i];
    // A side of 0 would divide by zero; such a mode is no mode.
    if (m.width <= 0 || m.height <= 0) continue;
    if (int64_t{m.width} * 1000 / m.height != aspect) continue;
    if (m.width < size.width || m.height < size.height) continue;
    if (m.depth != DisplayGeometry.fullscreen_depth) continue;
    if (m.width < best_w && m.height < best_h) {
      best_w = m.width;
      best_h = m.height;
    }
  }
  if (best_w != INT32_MAX) {
    *ow = best_w;
    *oh = best_h;
  }
}

// Runs `change` under the presentation lock; a failure of the screen buffer is reported after it.
template <class F>
void UnderPresentationLock(F change) {
  DeferScreenBufferReports(true);
  {
    std::lock_guard<std::mutex> g(PresentationLock);
    change();
  }
  DeferScreenBufferReports(false);
  ReportScreenBufferFault();
}

// The draw and output sizes of a window at the logical size, and the screen buffer for them.
void WindowedSizes(const WindowRecord* record) {
  UnderPresentationLock([&] {
    const LogicalSize size = record->logical_size.load();
    DisplayGeometry.output_width = DisplayGeometry.draw_width = size.width;
    DisplayGeometry.output_height = DisplayGeometry.draw_height = size.height;
    ReallocScreenBuffer(DisplayGeometry.draw_width, DisplayGeometry.draw_height);
  });
}

// Appends one monitor's rectangle; false, with nothing appended, once the table holds the most it keeps.
bool CollectMonitorRect(const DisplayRect& r) {
  if (MonitorRects.count >= kMonitorSlots - 1) return false;
  const int32_t i = MonitorRects.count++;
  MonitorRects.left[i] = r.x;
  MonitorRects.top[i] = r.y;
  MonitorRects.width[i] = r.width;
  MonitorRects.height[i] = r.height;
  return true;
}

}  // namespace

void SetFullScreenMenuHooks(const FullScreenMenuHooks* hooks) { g_menu.store(hooks ? hooks : &kNoMenuHooks); }

void EnumMonitorRects() {
  MonitorRects.count = 0;
  for (const DisplayRect& r : DisplayMonitors()) {
    if (!CollectMonitorRect(r)) break;
  }
}

int32_t FindWindowMonitor() {
  int32_t m = 0;
  HostWindowGeometry g;
  if (HostWindowGetGeometry(0, &g)) m = DisplayMonitorNearest(g.x + g.width / 2, g.y + g.height / 2);
  if (m < 0 || m >= MonitorRects.count) m = 0;
  if (MonitorRects.width[m] == 0 || MonitorRects.height[m] == 0) {
    for (int32_t i = 0; i < MonitorRects.count; ++i) {
      if (MonitorRects.width[i] != 0 && MonitorRects.height[i] != 0) return i;
    }
  }
  return m;
}

int32_t SwitchToFullscreen(WindowRecord* record) {
  EnumMonitorRects();
  const int32_t m = FindWindowMonitor();
  if (MonitorRects.count == 0 || MonitorRects.width[m] <= 0 || MonitorRects.height[m] <= 0) {
    // No monitor to fill: the window stays as it is.
    WindowSizeState.fullscreen.store(0);
    return -1;
  }
  const DisplayRect monitor = MonitorAt(m);
  g_windowed_place_known = HostWindowGetGeometry(0, &g_windowed_place);
  g_windowed_style_known = HostWindowExists(0);
  if (g_windowed_style_known) g_windowed_style = HostWindowStyle(0);
  DisplayGeometry.desktop_width = monitor.width;
  DisplayGeometry.desktop_height = monitor.height;
  SaveWindowPlacements();
  g_menu.load()->detach(record);

  int32_t ow, oh;
  SearchOutputSize(record, monitor, &ow, &oh);
  UnderPresentationLock([&] {
    DisplayGeometry.output_width = ow;
    DisplayGeometry.output_height = oh;
    const LogicalSize size = record->logical_size.load();
    AllocScreenBuffer(size.width, size.height, ow, oh);
  });
  HostWindowSetSizeLimits(0, 0, 0, 0, 0);
  HostWindowSetStyle(0, SaverBit());
  if (ChangeToFullscreenMode(record, m) != 0) return -1;
  // The monitor now shows the output size from its top left.
  HostWindowMove(0, monitor.x, monitor.y);
  HostWindowResize(0, ow, oh);
  CursorToCentre({monitor.x, monitor.y, ow, oh});
  g_menu.load()->rebuild(record, true);
  return 0;
}

int32_t ChangeToFullscreenMode(WindowRecord* record, int32_t m) {
  const DisplayRect monitor = MonitorAt(m);
  const int32_t ow = DisplayGeometry.output_width, oh = DisplayGeometry.output_height;
  int32_t result = kDisplayModeMissing;
  for (const DisplayMode& mode : DisplayModesOf(monitor)) {
    if (mode.width == ow && mode.height == oh && mode.depth == DisplayGeometry.fullscreen_depth) {
      result = DisplaySetMode(monitor, mode);
      break;
    }
  }
  if (result == kDisplayModeApplied) return 0;
  WindowSizeState.fullscreen.store(0);
  WindowedViaGdi(record);
  // The window must not keep the full-screen picture size.
  WindowedSizes(record);
  if (result == kDisplayModeMissing) {
    ErrorBox("", NoSuchModeText().c_str(), ow, oh);
  } else {
    RaiseError(105210, 0);
  }
  return -1;
}

int32_t SwitchToWindowed(WindowRecord* record) {
  g_menu.load()->detach(record);
  WindowedViaGdi(record);
  WindowedSizes(record);
  EnumMonitorRects();
  if (MonitorRects.count > 0) {
    const int32_t m = FindWindowMonitor();
    DisplayGeometry.desktop_width = MonitorRects.width[m];
    DisplayGeometry.desktop_height = MonitorRects.height[m];
    CursorToCentre(MonitorAt(m));
  }
  return 0;
}

int32_t WindowedViaGdi(WindowRecord* record) {
  DisplayRestoreModes();
  if (!StopFlag.load()) {
    // A framed window gets a sizing border for a while, as the frame settles; the frame step takes
    // it away again.
    const uint32_t style = WindowedStyle(record);
    HostWindowSetStyle(0, (style & kHostStyleFrame) ? style | kHostStyleResizable : style);
    FrameStyleCountdown = kFrameStyleFrames;
    const LogicalSize size = record->logical_size.load();
    HostWindowResize(0, size.width, size.height);
    if (g_windowed_place_known) HostWindowMove(0, g_windowed_place.x, g_windowed_place.y);
    OnGetMinMaxInfo();
  }
  RestoreWindowPlacements();
  if (WindowSizeState.maximised.load()) {
    DisplayRect work;
    int32_t x = 0, y = 0;
    if (DisplayWorkArea(&work)) {
      const LogicalSize size = record->logical_size.load();
      x = work.x + work.width / 2 - size.width / 2;
      y = work.y + work.height / 2 - size.height / 2;
    }
    HostWindowMove(0, x, y);
    HostWindowSetState(0, HostWindowState::kNormal);
  }
  // Back on the window itself, also while the full-screen flag is still set.
  if (!StopFlag.load()) g_menu.load()->rebuild(record, false);
  return 0;
}

void DropSizingBorderAfterSwitch() {
  if (ResizableWindow) return;
  if (const WindowRecord* main = MainWindowRecord()) HostWindowSetStyle(0, WindowedStyle(main));
}

int SetFullScreen(bool on) {
  if (on == (WindowSizeState.fullscreen.load() != 0)) return 0;
  WindowRecord* main = MainWindowRecord();
  if (!main) return 0;
  // The GPU surface is made again for the new size.
  DeviceResetPending.store(1);
  if (on) {
    WindowSizeState.fullscreen.store(1);
    // A request that ended windowed is a failure, not a change.
    if (SwitchToFullscreen(main) != 0) return -1;
  } else {
    SwitchToWindowed(main);
    WindowSizeState.fullscreen.store(0);
    WindowSizeState.maximised.store(0);
  }
  RepaintWindow(main);
  return 1;
}

void LeaveFullScreenAtShutdown() {
  WindowRecord* main = MainWindowRecord();
  if (WindowSizeState.fullscreen.load() && main && SwitchToWindowed(main) == 0) {
    WindowSizeState.fullscreen.store(0);
    WindowSizeState.maximised.store(0);
  }
  // Whatever changed the desktop's modes, they go back before the process ends.
  DisplayRestoreModes();
}

void FullscreenMenuBarAutoShow() {
  const FullScreenMenuHooks* menu = g_menu.load();
  if (!WindowSizeState.fullscreen.load()) {
    if (MenuBarShown == 1) {
      menu->show_bar(false);
      MenuBarShown = 0;
    }
    return;
  }
  WindowRecord* main = MainWindowRecord();
  if (!main) return;
  const int32_t h = menu->bar_height();
  int32_t y = main->cursor_y.load();
  if (y < h) {
    if (MenuBarShown == 0 && menu->has_menu()) {
      menu->show_bar(true);
      MenuBarShown = 1;
    }
    // The bar's own area has no picture coordinates: the cursor is asked where it is now.
    int32_t x = 0;
    if (HostCursorPos(&x, &y)) HostScreenToClient(0, &x, &y);
  }
  if (y >= h && MenuBarShown == 1) {
    menu->show_bar(false);
    MenuBarShown = 0;
    if (CgRecord* root = main->root_cg ? CgRecordOf(main->root_cg) : nullptr) {
      root->dirty = {0, 0, int64_t{root->width} - 1, int64_t{root->height} - 1};
      root->has_dirty_rect = 1;
      root->whole_area_dirty = 1;
      root->needs_redraw = 1;
    }
  }
}

void ResetFullScreen() {
  MonitorRects = {};
  g_windowed_place = {};
  g_windowed_place_known = false;
  g_windowed_style = 0;
  g_windowed_style_known = false;
  SetFullScreenMenuHooks(nullptr);
}
