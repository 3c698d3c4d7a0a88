#include "shell/main_loop.h"

#include "platform/clock.h"
#include "script/stop_flag.h"
#include "shell/frame_step.h"
#include "shell/input_state.h"
#include "shell/message_pump.h"
#include "shell/process_flags.h"
#include "shell/window_records.h"

namespace {

void ClearDownBytes() {
  for (auto& b : KeyStateTable.down) b.store(0, std::memory_order_relaxed);
}

void Pump() {
  if (!PumpMessages()) RunningFlag.store(0);
}

}  // namespace

void CaptureOsInput() {
  int32_t active = -1;
  for (int i = 0; i < kWindowCount; ++i) {
    const WindowRecord* r = WindowRecordTable.records[i];
    if (r && r->active.load(std::memory_order_relaxed)) {
      active = i;
      break;
    }
  }
  ActiveWindowIndex.store(active, std::memory_order_relaxed);
  // No keyboard reaches the engine without a window system: every key reads up.
  ClearDownBytes();
  if (active < 0) return;

  // Cursor positions are kept per host window; a record without one reads (0, 0), outside.
  for (int i = 0; i < kWindowCount; ++i) {
    WindowRecord* r = WindowRecordTable.records[i];
    if (!r || r->window_handle) continue;
    r->cursor_x.store(0, std::memory_order_relaxed);
    r->cursor_y.store(0, std::memory_order_relaxed);
    r->outside_picture.store(1, std::memory_order_relaxed);
    r->outside_window.store(1, std::memory_order_relaxed);
  }
}

void RunMainLoop() {
  Pump();
  while (RunningFlag.load()) {
    if (StopFlag.load() != 0) {
      SleepMs(1);
    } else {
      CaptureOsInput();
      if (FrameThreadMode) {
        SleepMs(1);
      } else if (RunFrame() != 0) {
        RequestQuit();
      }
    }
    Pump();
  }
}
