// The end of a movie, reported by the media library on the GUI thread.
#pragma once
#include <cstdint>

#include "platform/movie.h"

// Back end 1: when `movie` is the playing graph's movie, releases the graph: 1, upon which the playing
// flag is cleared. 0 for any other movie.
int OnGraphEvent(uint32_t movie);
// Back end 0: when `movie` is the open device's, the movie is no longer playing; the device stays open
// with its last frame, unless the file failed, which closes it.
void OnMciNotify(uint32_t movie, MovieEnd how);

// Installs the handler of movie ends into the media library's sink.
void InstallMovieEndSink();
// A start calls this once it has recorded its movie: an end that another thread reported before that
// is handled now.
void ClaimEarlyMovieEnd();
