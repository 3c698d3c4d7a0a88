// Showing the main window's composed picture on the GPU path: the picture is uploaded into the frame
// texture and drawn as one quad through the filtering program, scaled to the window or the full
// screen, then shown.
#pragma once
#include <cstdint>

struct CgRecord;

// What the presentation learns from the shell.
struct GpuFrameFacts {
  int32_t logical_width, logical_height;  // the main window's logical size
  uint8_t fit_mode;                       // placement in full screen and maximised
  bool movie_owns_screen;                 // a movie plays: the picture is uploaded, not drawn
};
using GpuFrameFactsHook = GpuFrameFacts (*)();
// Installs the shell's hook (null: the configured logical size, fit mode 0, no movie).
void SetGpuFrameFactsHook(GpuFrameFactsHook hook);
GpuFrameFacts CurrentGpuFrameFacts();

// One frame: the root CG's pixels (rows root_width apart) and how the main window stands.
struct GpuFrame {
  const void* pixels;
  int32_t root_width, root_height;
  bool letterboxed;  // full screen or maximised
  int32_t draw_width, draw_height;
  int32_t output_width, output_height;
  // The root's rows that changed since the frame before (inclusive; all of them unless told).
  int32_t changed_top = 0, changed_bottom = INT32_MAX;
};

// 0 when the frame was shown or there was nothing to show (no device, no pixels, a movie, a failed
// reset that already moved to CPU drawing); -1 on a failure after which the caller draws on the CPU
// for the rest of the run. Runs on the GUI thread; a call made while one is under way (from a box's
// event loop) shows nothing.
int PresentFrameD3D(const GpuFrame& frame);
// Shows what was drawn. 0.
int PresentD3D();
// Shows the surface black (the main window's picture was hidden). 0.
int PresentBlackD3D();
// What the sprite upload is given: the target CG's size, sprite position, mode and values, and the
// two CGs (source first). Written by the script thread that runs the CG operate command.
struct SpriteDrawParamsRecord {
  int32_t width, height;
  float x, y;
  uint8_t mode;
  int32_t value1, value2;
  CgRecord* source;
  CgRecord* target;
};
extern SpriteDrawParamsRecord SpriteDrawParams;

// Uploads a CG into textures of its own for sprites. Nothing draws such textures, so there is
// nothing to upload. 0.
int CreateCgTextures(CgRecord* cg, int32_t mode);
