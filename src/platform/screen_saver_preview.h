// The preview of a screen saver: a window inside a window of another program (the desktop's
// screen-saver settings name one to preview into), black, with a picture at its top left, shown until
// that window is gone. The free function goes to the installed backend (Qt, installed by GuiStart; a
// fake in tests). Without a window system, or on one without foreign windows, there is nothing to show
// into: the preview counts as shown and ends at once.
#pragma once
#include <cstdint>

struct PreviewPicture {
  int32_t width, height;
  const uint8_t* bgra;  // B, G, R, A; rows top-down, width * 4 bytes each; null: no picture
};

// Runs the preview in `parent` (a native window id) until that window is gone or a termination signal
// arrives. 0 when it ran (or could not run for want of foreign windows), 1 when no preview window could
// be made (`parent` is no window).
int32_t RunScreenSaverPreview(uint64_t parent, const PreviewPicture* picture);

struct ScreenSaverPreviewBackend {
  int32_t (*run)(void* ctx, uint64_t parent, const PreviewPicture* picture);
  void* ctx;
};
// Installs `backend` (null restores the default: nothing to show into).
void SetScreenSaverPreviewBackend(const ScreenSaverPreviewBackend* backend);
