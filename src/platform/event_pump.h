// The engine's view of the window system where the scripts need it: pumping the message queue while
// the scripts are paused, whether the main window is active, the cursor in screen coordinates and the
// desktop size. The shell installs its own backend with the real windows; without one there are no
// windows: nothing to pump, the main window counts as active, the cursor is unknown.
#pragma once
#include <cstdint>

struct EventPumpBackend {
  // Dispatches the waiting messages of the calling thread. false once the quit message has been read
  // (and from then on).
  bool (*pump)(void* ctx);
  bool (*main_window_active)(void* ctx);
  // false when the position is unknown.
  bool (*cursor_screen_pos)(void* ctx, int32_t* x, int32_t* y);
  void (*desktop_size)(void* ctx, int32_t* width, int32_t* height);
  void* ctx;
};

bool PumpEvents();
bool MainWindowActive();
bool CursorScreenPos(int32_t* x, int32_t* y);
void DesktopSize(int32_t* width, int32_t* height);

// Installs `backend` (null restores the default: no windows, active, desktop 1920x1080).
void SetEventPumpBackend(const EventPumpBackend* backend);
