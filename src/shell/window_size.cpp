#include "shell/window_size.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "graphics/cg_record.h"
#include "graphics/cpu_present.h"
#include "graphics/gpu_device.h"
#include "platform/display.h"
#include "platform/notice.h"
#include "platform/present.h"
#include "platform/text_sjis.h"
#include "script/errors/error_report.h"
#include "shell/frame_step.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "shell/window_messages.h"
#include "shell/window_records.h"
#include "sound/media_commands.h"

WindowSizeStateRecord WindowSizeState;
uint8_t FullscreenFitMode = 0;

namespace {

constexpr int32_t kMaxScreenBufferWidth = 8192;

const std::string& TooLargeText() {
  static const std::string text = Utf8ToCp932("ＣＧサイズが大きすぎます。X=%d, Y=%d");
  return text;
}

}  // namespace

namespace {

// A failure kept for later by a thread that holds the presentation lock.
thread_local bool t_defer_reports = false;
thread_local bool t_fault_pending = false;
thread_local bool t_fault_too_large = false;
thread_local int32_t t_fault_w = 0, t_fault_h = 0;

void ReportFault(bool too_large, int32_t w, int32_t h) {
  if (t_defer_reports) {
    t_fault_pending = true;
    t_fault_too_large = too_large;
    t_fault_w = w;
    t_fault_h = h;
    return;
  }
  if (too_large) ErrorBox("", TooLargeText().c_str(), w, h);
  RaiseError(100010, 1);
}

}  // namespace

void DeferScreenBufferReports(bool on) { t_defer_reports = on; }

void ReportScreenBufferFault() {
  if (!t_fault_pending) return;
  t_fault_pending = false;
  ReportFault(t_fault_too_large, t_fault_w, t_fault_h);
}

void ReallocScreenBuffer(int32_t w, int32_t h) {
  PresentPixelsGone(ScreenBuffer.pixels);
  std::free(ScreenBuffer.pixels);
  ScreenBuffer = {};
  // Heights are bounded like widths, so that the size below cannot grow past what a picture may be.
  if (w > kMaxScreenBufferWidth || h > kMaxScreenBufferWidth) {
    ReportFault(true, w, h);
    return;
  }
  const size_t wz = static_cast<size_t>(w > 0 ? w : 0);
  const size_t hz = static_cast<size_t>(h > 0 ? h : 0);
  const size_t bytes = 4 * wz * hz + 4 * wz + 4;
  ScreenBuffer.pixels = static_cast<uint8_t*>(std::calloc(1, bytes));
  if (!ScreenBuffer.pixels) {
    ReportFault(false, w, h);
    return;
  }
  ScreenBuffer.size = bytes;
}

int AllocScreenBuffer(int32_t lw, int32_t lh, int32_t ow, int32_t oh) {
  int32_t dw = DisplayGeometry.draw_width;
  int32_t dh = DisplayGeometry.draw_height;
  const double r = static_cast<double>(lh) * ow / (lw != 0 ? lw : 1);
  const bool windowed_maximised = !WindowSizeState.fullscreen.load() && WindowSizeState.maximised.load();
  // A quotient beyond 32 bits is held at the largest width, which the buffer then refuses.
  auto scaled = [](int64_t a, int64_t b, int64_t c) {
    return static_cast<int32_t>(std::clamp<int64_t>(a * b / c, INT32_MIN, INT32_MAX));
  };
  auto fit_height = [&] {
    FullscreenFitMode = 2;
    dw = lh != 0 ? scaled(lw, oh, lh) : ow;
    dh = oh;
  };
  auto fit_width = [&] {
    FullscreenFitMode = 1;
    dw = ow;
    dh = lw != 0 ? scaled(lh, ow, lw) : oh;
  };
  if (ScalingMode == 1 || windowed_maximised) {
    if (oh <= r) {
      fit_height();
    } else {
      fit_width();
    }
  } else if (ScalingMode == 2) {
    if (oh <= r) {
      fit_width();
    } else {
      fit_height();
    }
  } else if (ScalingMode == 3) {
    FullscreenFitMode = 3;
    dw = ow;
    dh = oh;
  } else if (ScalingMode == 0) {
    FullscreenFitMode = 0;
    dw = lw;
    dh = lh;
  }
  if (ScalingMode != 2 && (dw > DisplayGeometry.desktop_width || dh > DisplayGeometry.desktop_height)) {
    dw = DisplayGeometry.desktop_width / 2;
    dh = DisplayGeometry.desktop_height / 2;
  }
  if (dw == DisplayGeometry.draw_width && dh == DisplayGeometry.draw_height) return 0;
  DisplayGeometry.draw_width = dw;
  DisplayGeometry.draw_height = dh;
  ReallocScreenBuffer(dw, dh);
  return 0;
}

namespace {

// Marks the main window maximised and keeps the sizes to go back to (PresentationLock held).
void KeepSizesForRestore() {
  WindowSizeState.maximised.store(1);
  WindowSizeState.saved_output_width = DisplayGeometry.output_width;
  WindowSizeState.saved_output_height = DisplayGeometry.output_height;
  WindowSizeState.saved_draw_width = DisplayGeometry.draw_width;
  WindowSizeState.saved_draw_height = DisplayGeometry.draw_height;
}

}  // namespace

void NoteMainWindowMaximise() {
  if (WindowSizeState.fullscreen.load()) return;
  std::lock_guard<std::mutex> g(PresentationLock);
  if (WindowSizeState.maximised.load()) return;
  WindowSizeState.resizable_by_maximise = 1;
  KeepSizesForRestore();
}

void NoteMainWindowRestore(bool minimised) {
  if (WindowSizeState.fullscreen.load()) return;
  WindowSizeState.resizable_by_maximise = 0;
  if (!minimised && WindowSizeState.maximised.load()) WindowSizeState.restore_pending = 1;
}

namespace {

// The sizes of a window the window system placed: full screen or maximised, the output takes the
// client size; back from a maximise, the saved sizes return. False when the window is plainly
// windowed (the user's drag, which the caller handles). Under the presentation lock.
bool OnWindowPosChanged(WindowRecord* record, int32_t cw, int32_t ch, HostWindowState state) {
  DisplayGeometryRecord& d = DisplayGeometry;
  if (WindowSizeState.fullscreen.load() || state == HostWindowState::kFullScreen ||
      state == HostWindowState::kMaximized) {
    if (state == HostWindowState::kMaximized && !WindowSizeState.maximised.load()) {
      // Maximised without a command the engine saw: keep the sizes to go back to all the same.
      KeepSizesForRestore();
    }
    if (cw != d.output_width || ch != d.output_height) {
      d.output_width = cw;
      d.output_height = ch;
      const LogicalSize size = record->logical_size.load();
      AllocScreenBuffer(size.width, size.height, cw, ch);
    }
    // The margins around the picture are erased, as the class background does.
    PresentFill(0, 0, 0, cw, ch, 0);
    return true;
  }
  if (WindowSizeState.maximised.load() || WindowSizeState.restore_pending) {
    WindowSizeState.restore_pending = 0;
    WindowSizeState.maximised.store(0);
    d.draw_width = WindowSizeState.saved_draw_width;
    d.draw_height = WindowSizeState.saved_draw_height;
    d.output_width = WindowSizeState.saved_output_width;
    d.output_height = WindowSizeState.saved_output_height;
    WindowSizeState.saved_output_width = WindowSizeState.saved_output_height = 0;
    WindowSizeState.saved_draw_width = WindowSizeState.saved_draw_height = 0;
    ReallocScreenBuffer(d.draw_width, d.draw_height);
    return true;
  }
  return false;
}

// The new sizes under the presentation lock. Returns whether the picture is to be shown again, and
// in `resize_to` a client size the window is to take (0 x 0: none).
bool ApplyMainWindowSize(WindowRecord* record, int32_t cw, int32_t ch, HostWindowState state, int32_t* resize_w,
                         int32_t* resize_h) {
  std::lock_guard<std::mutex> g(PresentationLock);
  if (OnWindowPosChanged(record, cw, ch, state)) return true;
  DisplayGeometryRecord& d = DisplayGeometry;
  if (cw == d.output_width && ch == d.output_height) return false;
  // The user dragged the frame: the client keeps the picture's aspect ratio within the desktop.
  const LogicalSize size = record->logical_size.load();
  const double a = size.height != 0 ? static_cast<double>(size.width) / size.height : 1.0;
  const int32_t dw = d.desktop_width.load(), dh = d.desktop_height.load();
  const int32_t lcw = dw > 0 ? std::min(cw, dw) : cw;
  const int32_t lch = dh > 0 ? std::min(ch, dh) : ch;
  int32_t w, h;
  if (static_cast<double>(lcw) / lch > a) {
    w = static_cast<int32_t>(std::trunc(a * lch + 0.5));
    h = lch;
  } else {
    h = static_cast<int32_t>(std::trunc(lcw / a + 0.5));
    w = lcw;
  }
  if (w > 0 && h > 0 && (w != cw || h != ch)) {
    *resize_w = w;
    *resize_h = h;
  }
  if (w > 0) d.output_width = d.draw_width = w;
  if (h > 0) d.output_height = d.draw_height = h;
  ReallocScreenBuffer(d.draw_width, d.draw_height);
  return true;
}

}  // namespace

void OnSize(WindowRecord* record, int32_t cw, int32_t ch, HostWindowState state) {
  if (state == HostWindowState::kMinimized || cw <= 0 || ch <= 0) return;
  // Shortly after a switch out of full screen the frame is still settling.
  if (!WindowSizeState.fullscreen.load() && FrameStyleCountdown != 0) return;
  int32_t resize_w = 0, resize_h = 0;
  if (!ApplyMainWindowSize(record, cw, ch, state, &resize_w, &resize_h)) return;
  DeviceResetPending.store(1);
  if (resize_w > 0) HostWindowResize(0, resize_w, resize_h);
  FitMediaWindows();
  RepaintWindow(record);
}

void OnSubWindowResize(WindowRecord* record, int32_t cw, int32_t ch, HostWindowState state) {
  if (state != HostWindowState::kNormal) return;
  // Shortly after a switch out of full screen the frame is still settling.
  if (!WindowSizeState.fullscreen.load() && FrameStyleCountdown != 0) return;
  const auto [lw, lh] = record->logical_size.load();
  if (lw < 1 || lh < 1 || (cw == lw && ch == lh)) return;
  HostWindowResize(record->index, lw, lh);
}

void OnGetMinMaxInfo() {
  const WindowRecord* main = MainWindowRecord();
  if (!main) return;
  const LogicalSize size = main->logical_size.load();
  if (size.width <= 0 || size.height <= 0) return;
  const double a = static_cast<double>(size.width) / size.height;
  const int32_t dw = DisplayGeometry.desktop_width, dh = DisplayGeometry.desktop_height;
  if (dw <= 0 || dh <= 0) return;
  int32_t fw, fh;
  if (dw / a <= dh) {
    fw = dw;
    fh = static_cast<int32_t>(dw / a);
  } else {
    fw = static_cast<int32_t>(dh * a);
    fh = dh;
  }
  const int32_t m = std::min(fw, fh);
  const int32_t s = std::min(size.width, size.height) / 4;
  HostWindowSetSizeLimits(0, static_cast<int32_t>(s * a), s, static_cast<int32_t>(m * a), m);
}

void OnMove(int32_t x, int32_t y) {
  HostWindowGeometry g;
  if (!HostWindowGetGeometry(0, &g)) return;
  const std::vector<DisplayRect> monitors = DisplayMonitors();
  if (monitors.empty()) return;
  int32_t m = DisplayMonitorNearest(g.x + g.width / 2, g.y + g.height / 2);
  if (m < 0 || m >= static_cast<int32_t>(monitors.size())) m = 0;
  if (monitors[m].width == 0 || monitors[m].height == 0) {
    for (size_t i = 0; i < monitors.size(); ++i) {
      if (monitors[i].width != 0 && monitors[i].height != 0) {
        m = static_cast<int32_t>(i);
        break;
      }
    }
  }
  const bool changed =
      DisplayGeometry.desktop_width != monitors[m].width || DisplayGeometry.desktop_height != monitors[m].height;
  DisplayGeometry.desktop_width = monitors[m].width;
  DisplayGeometry.desktop_height = monitors[m].height;
  // On another monitor the picture goes through that monitor's device.
  if (m != WindowSizeState.current_monitor && !WindowSizeState.fullscreen.load() && !WindowSizeState.maximised.load()) {
    DeviceResetPending.store(1);
  }
  WindowSizeState.current_monitor = m;
  if (changed) OnGetMinMaxInfo();
}

void ResetWindowSizeState() {
  WindowSizeState.fullscreen.store(0);
  WindowSizeState.maximised.store(0);
  WindowSizeState.saved_output_width = WindowSizeState.saved_output_height = 0;
  WindowSizeState.saved_draw_width = WindowSizeState.saved_draw_height = 0;
  WindowSizeState.restore_pending = 0;
  WindowSizeState.resizable_by_maximise = 0;
  WindowSizeState.current_monitor = 0;
  FullscreenFitMode = 0;
}
