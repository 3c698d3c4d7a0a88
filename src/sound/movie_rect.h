// Where a movie (or the Flash window) goes in the main window's client area, from its rectangle in
// logical window units.
#pragma once
#include <cstdint>

#include "platform/movie.h"

struct MoviePlacementInput {
  int32_t logical_width, logical_height;  // the main window's logical size
  int32_t draw_width, draw_height;        // the picture's size on screen
  int32_t output_width, output_height;    // the client area
  // For the first back end with the "cover" scaling setting the picture is refitted here: the logical
  // picture fitted into the output, centred.
  bool refit;
};

struct MoviePixelRect {
  int32_t x, y, width, height;
};

// The picture's area in the client: its size and the centring offsets ((output - draw) / 2 each).
MoviePixelRect PictureArea(const MoviePlacementInput& in);

// The rectangle (x, y, width, height in logical units) in client pixels: origin = offset + position
// scaled like the size, size = size * draw / logical (each axis unscaled when its logical size is 0).
// Arithmetic in 64 bits, clamped to 32.
MoviePixelRect MovieRectInClient(const MoviePlacementInput& in, int32_t x, int32_t y, int32_t width, int32_t height);

// The video window of a movie at `movie` (client pixels) and where the picture lies in it.
struct MovieVideoPlacement {
  MoviePixelRect child;
  MovieView view;
};
// The largest client side a video window is placed in: X windows have 16-bit sizes and positions.
constexpr int32_t kVideoClientLimit = 32767;
// The video window is the movie's rectangle cut to the client area (each side taken at most
// kVideoClientLimit): a movie larger than the window shows its visible part, and the window stays small
// enough for the window system and the media library's scaler. A movie with nothing visible gets a
// one-pixel window just outside the client. The view puts the whole movie relative to that window,
// its edges kept within 65536 pixels of the window (what lies beyond is never shown). The Flash
// window is cut the same way.
MovieVideoPlacement ClipMovieToClient(const MoviePixelRect& movie, int32_t client_width, int32_t client_height);
