/*
 * Holds the one movie's shared state and resets it to a fresh start, with volume 256 and the rest
 * zero; MovieBackend keeps its value, since the reset does not touch it.
 */
#include "sound/movie_state.h"

#include <cstring>

uint8_t MovieBackend = 1;
MovieScreenRecord MovieScreen = {};
MovieStateRecord MovieState = {{0}, {0}, {0}, {0}, 256, {}};
MovieDeviceRecord MovieGraph = {};
MovieDeviceRecord MciMovie = {};

void ResetMovieState() {
  MovieScreen.mci_open.store(0);
  MovieScreen.graph_playing.store(0);
  MovieState.x.store(0);
  MovieState.y.store(0);
  MovieState.width.store(0);
  MovieState.height.store(0);
  MovieState.volume = 256;
  std::memset(MovieState.path, 0, sizeof MovieState.path);
  for (MovieDeviceRecord* d : {&MovieGraph, &MciMovie}) {
    d->movie.store(0);
    d->child.store(0);
  }
}
