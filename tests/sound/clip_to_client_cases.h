// Rectangles in client pixels against client areas, out to the extremes a game can give, and the
// window each gets when cut to the client, with where the whole picture lies relative to it. A movie's
// video window and the Flash window are both cut this way.
#pragma once
#include <cstdint>

#include "platform/movie.h"
#include "sound/movie_rect.h"

struct ClipToClientCase {
  const char* what;
  MoviePixelRect movie;
  int32_t client_width, client_height;
  MoviePixelRect child;
  MovieView view;
};

inline constexpr ClipToClientCase kClipToClientCases[] = {
    {"inside", {10, 20, 100, 50}, 640, 480, {10, 20, 100, 50}, {100, 50, 0, 0, 100, 50}},
    {"the whole client", {0, 0, 640, 480}, 640, 480, {0, 0, 640, 480}, {640, 480, 0, 0, 640, 480}},
    {"past the right and bottom", {600, 400, 100, 100}, 640, 480, {600, 400, 40, 80}, {40, 80, 0, 0, 100, 100}},
    {"larger on every side",
     {-1000, -500, 2640, 1480},
     640,
     480,
     {0, 0, 640, 480},
     {640, 480, -1000, -500, 2640, 1480}},
    {"100000 pixels", {0, 0, 100000, 100000}, 640, 480, {0, 0, 640, 480}, {640, 480, 0, 0, 66176, 66016}},
    // What lies more than 65536 pixels beyond the window is never shown.
    {"as far as 32 bits go",
     {-(1 << 30), -(1 << 30), INT32_MAX, INT32_MAX},
     640,
     480,
     {0, 0, 640, 480},
     {640, 480, -65536, -65536, 131712, 131552}},
    {"ending just before the client", {INT32_MIN, 0, INT32_MAX, 10}, 640, 480, {-1, -1, 1, 1}, {1, 1, 0, 0, 1, 1}},
    {"a client beyond X's limits",
     {0, 0, 70000, 70000},
     70000,
     70000,
     {0, 0, 32767, 32767},
     {32767, 32767, 0, 0, 70000, 70000}},
    {"left of the client", {-20, 0, 20, 10}, 640, 480, {-1, -1, 1, 1}, {1, 1, 0, 0, 1, 1}},
    {"below the client", {0, 480, 20, 10}, 640, 480, {-1, -1, 1, 1}, {1, 1, 0, 0, 1, 1}},
    {"a negative width", {10, 10, -5, 10}, 640, 480, {-1, -1, 1, 1}, {1, 1, 0, 0, 1, 1}},
    {"no client", {0, 0, 20, 10}, 0, 0, {-1, -1, 1, 1}, {1, 1, 0, 0, 1, 1}},
};
