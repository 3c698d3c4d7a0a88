/*
 * Decides when the mouse cursor hides and reappears. A held key arms a timer in the main window's
 * record; once the delay has passed the cursor hides, and mouse activity disarms the timer and
 * shows it again. Both decisions set CursorShown at once and leave a request, which
 * ApplyCursorRequest passes to the window system.
 */
#include "shell/input_cursor.h"

#include "platform/window_host.h"
#include "shell/frame_step.h"
#include "shell/input_state.h"
#include "shell/window_records.h"

uint8_t CursorAutoHide = 1;
uint32_t CursorAutoHideDelay = kCursorHideDelayMs;
uint8_t CursorMode = 1;
std::atomic<uint8_t> CursorShown{1};
std::atomic<uint8_t> CursorRequest{0};

namespace {

bool Held(int32_t key) { return KeyStateTable.counter[key] > 0; }

}  // namespace

void RequestCursorShow() {
  if (CursorShown.load() != 0) return;
  if (WindowRecord* main = MainWindowRecord()) main->autohide_armed.store(0);
  CursorRequest.store(1);
  CursorShown.store(1);
}

void ApplyCursorRequest() {
  // Reading and clearing in one step keeps a request that another thread stores meanwhile from
  // being lost.
  const uint8_t request = CursorRequest.exchange(0);
  if (request == 1) HostSetCursorVisible(true);
  if (request == 2) HostSetCursorVisible(false);
}

void UpdateCursorAutoHide(uint32_t now) {
  WindowRecord* main = MainWindowRecord();
  if (main) {
    // Further keys do not restart an armed timer. Armed at 1000 with the default delay of 2500,
    // the cursor hides at 3501 or later.
    if (CursorAutoHide && !main->autohide_armed.load() && Held(kKeyAny)) {
      main->autohide_armed.store(1);
      main->autohide_time = now;
    }
    if (main->autohide_armed.load()) {
      // Compared as a signed difference, so the clock's wrap does not hide the cursor at once.
      if (static_cast<int32_t>(now - (main->autohide_time + CursorAutoHideDelay)) > 0 && CursorShown.load() != 0) {
        CursorRequest.store(2);
        CursorShown.store(0);
      }
      // Tested after the hide, so activity in the same step replaces the hide request before it is
      // carried out.
      const bool mouse_active =
          main->outside_window.load(std::memory_order_relaxed) != 0 || MenuBarShown != 0 ||
          (Held(kKeyMouseMoved) && main->show_on_move) ||
          ((Held(kKeyMouseLeft) || Held(kKeyMouseRight) || Held(kKeyMouseMiddle)) && main->show_on_buttons) ||
          ((Held(kKeyWheelAway) || Held(kKeyWheelToward)) && main->show_on_wheel);
      if (CursorAutoHide && mouse_active) {
        main->autohide_armed.store(0);
        RequestCursorShow();
      }
    }
  }
  ApplyCursorRequest();
}

void ResetCursorState() {
  CursorAutoHide = 1;
  CursorAutoHideDelay = kCursorHideDelayMs;
  CursorMode = 1;
  CursorShown.store(1);
  CursorRequest.store(0);
}
