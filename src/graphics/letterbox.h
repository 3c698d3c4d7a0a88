// Where the game picture sits inside the main window's client area: centred in the output when the
// window is full screen or maximised, at the origin otherwise. Written by the main window's
// presentation; read by the input capture, the window messages and movie placement.
#pragma once
#include <atomic>
#include <cstdint>

struct LetterboxOffsetRecord {
  std::atomic<int32_t> x{0};
  std::atomic<int32_t> y{0};
};
extern LetterboxOffsetRecord LetterboxOffset;

struct LetterboxPoint {
  int32_t x, y;
};
// ((output - draw) / 2) on each axis, truncated toward zero, when `centred`; else (0, 0).
LetterboxPoint ComputeLetterbox(bool centred, int32_t output_width, int32_t output_height, int32_t draw_width,
                                int32_t draw_height);
// Computes and stores the offset.
void UpdateLetterboxOffset(bool centred, int32_t output_width, int32_t output_height, int32_t draw_width,
                           int32_t draw_height);

// A point in the main window's client area to logical picture coordinates: the offset taken away,
// then each axis scaled by logical / draw size (truncated toward zero; a draw size of 0 leaves the
// axis unscaled).
LetterboxPoint ClientToLogical(LetterboxPoint client, LetterboxPoint offset, int32_t logical_width,
                               int32_t logical_height, int32_t draw_width, int32_t draw_height);
// The margins beside the picture in logical units: the offset scaled as above.
LetterboxPoint LetterboxMargins(LetterboxPoint offset, int32_t logical_width, int32_t logical_height,
                                int32_t draw_width, int32_t draw_height);
