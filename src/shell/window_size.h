// The main window's size: the maximise cycle, the aspect-keeping resize, the monitor it stands on,
// and the screen buffer that CPU scaling draws into at the image draw size.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/window_host.h"

struct WindowRecord;

struct WindowSizeStateRecord {
  std::atomic<uint8_t> fullscreen{0};
  std::atomic<uint8_t> maximised{0};
  // Output and draw size before the window was maximised.
  int32_t saved_output_width = 0, saved_output_height = 0;
  int32_t saved_draw_width = 0, saved_draw_height = 0;
  uint8_t restore_pending = 0;
  // 1 when maximising gave the window a sizing border it did not have.
  uint32_t resizable_by_maximise = 0;
  int32_t current_monitor = 0;
};
extern WindowSizeStateRecord WindowSizeState;

// How the drawn image sits in the output: 0 centred unscaled, 1 fitted to the width, 2 fitted to the
// height, 3 stretched.
extern uint8_t FullscreenFitMode;

// The draw size for a logical size shown in an output size, by the scaling mode (fit, cover,
// stretch, unscaled; a maximised window always fits), halved to the desktop when it would not fit
// it (except when covering); the screen buffer follows a changed draw size. 0.
int AllocScreenBuffer(int32_t logical_width, int32_t logical_height, int32_t output_width, int32_t output_height);
// Replaces the screen buffer with one for w x h: 4wh + 4w + 4 bytes. Wider than 8192, or when it
// cannot be allocated, no buffer remains and error 100010 stops the engine.
void ReallocScreenBuffer(int32_t width, int32_t height);
// While on, this thread's buffer changes keep a failure's report until ReportScreenBufferFault: a
// thread holding PresentationLock must not wait for a box on the GUI thread, which may be waiting for
// that lock.
void DeferScreenBufferReports(bool on);
void ReportScreenBufferFault();

// The main window is about to be maximised by the window system: keeps the sizes to go back to.
void NoteMainWindowMaximise();
// The main window is about to be restored; `minimised` when it comes back from the taskbar.
void NoteMainWindowRestore(bool minimised);
// The main window's client area is now `width` x `height` in `state`: maximised, it takes the new
// output size; back from a maximise, the saved sizes; otherwise the client keeps the picture's
// aspect ratio. A shown picture is drawn again.
void OnSize(WindowRecord* record, int32_t width, int32_t height, HostWindowState state);
// Sub-window `record`'s client area is now `width` x `height` in `state`: a sub-window shows its
// picture 1:1, so whatever sized it (a fit to a width or a height, the user's drag) it goes back to
// its logical size. Minimised or maximised it is left to the window system, which would not let go.
void OnSubWindowResize(WindowRecord* record, int32_t width, int32_t height, HostWindowState state);
// The limits of a main window that the user may resize, at the picture's aspect ratio: from a quarter
// of the picture's shorter side up to the picture fitted into the desktop.
void OnGetMinMaxInfo();
// The main window moved to (x, y): the desktop size becomes that of the monitor it stands on.
void OnMove(int32_t x, int32_t y);

// Switches the main window into full screen on its monitor or back. 1 when the state changed, 0 when
// it already was as asked, -1 when full screen was asked for and the window stayed windowed.
int SetFullScreen(bool on);

// Back to a windowed, unmaximised window (tests).
void ResetWindowSizeState();
