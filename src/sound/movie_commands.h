// The movie commands: define, place, play, stop and set the volume of the one movie over the main
// window; close it; read its state.
#pragma once
#include <cstdint>

// Keyword 0 path (a new definition), 1 play (1) or stop (0), 2..5 x, y, width, height with their
// assignment operators, 6 volume 0..256.
int32_t CmdMovie();
// Closes the movie and forgets its definition.
int32_t CmdMovieStop();
// Keyword 6 receives the first present of 0 playing, 1 x, 2 y, 3 width, 4 height, 5 volume.
int32_t CmdMovieGetInfo();

// The movie's rectangle in the main window's client area as the window stands now.
struct MoviePixelRect;
MoviePixelRect CurrentMovieRect(uint8_t backend);
// Its video window and picture: the rectangle cut to the client area.
struct MovieVideoPlacement;
MovieVideoPlacement CurrentMoviePlacement(uint8_t backend);
// Places the video after the main window's picture changed size or place.
void FitMovieWindow();
