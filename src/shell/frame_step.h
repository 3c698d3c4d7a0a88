// One frame of the engine: input, script passes, composition, pacing, presentation.
#pragma once
#include <atomic>
#include <cstdint>

#include "sound/movie_state.h"

struct WindowRecord;

// This frame skips composition and presentation / the decision of this frame's pacing for the next.
extern uint8_t SkipThisFrame;
extern uint8_t SkipNextFrame;
extern uint8_t FirstFrameDone;
// Frames until a display-mode switch's resizable frame style is taken away again.
extern int32_t FrameStyleCountdown;
// The main window may be resized (configuration, window command).
extern uint8_t ResizableWindow;
// The full-screen menu bar is shown.
extern uint8_t MenuBarShown;

// A popup menu asked for by a script or the tray icon: set 0 none, 1 script popup, 2 tray popup.
struct PopupRequestRecord {
  std::atomic<uint8_t> set_index;
  std::atomic<int32_t> x, y;
};
extern PopupRequestRecord PopupRequest;

// 0 to go on, non-zero to quit (the caller then requests the quit).
int8_t RunFrame();
// -1 when composing the window's root CG failed, else the stop flag.
int8_t ComposeWindowIfDirty(WindowRecord* record);
// Hides the full-screen menu bar outside full screen, and shows it while the cursor is near the
// top in full screen.
void FullscreenMenuBarAutoShow();

// Back to the state before the first frame (tests).
void ResetFrameStep();
