// The two movie back ends over the media library. Back end 0 keeps its device open after the end, with
// the last frame shown, until it is closed; back end 1 is released at the end. Both draw into a child
// window of the main window, placed where the movie shows in the client area (movie_rect.h).
#pragma once
#include <cstdint>

#include "platform/movie.h"
#include "sound/movie_rect.h"

// How long an open waits for the file to load or fail.
constexpr int32_t kMovieLoadWaitMs = 5000;

// `path` is the name the library reads the file by (media_path.h: MediaFile), held open by the caller
// until the call returns; the open waits for the file to load, so the library holds it by then.
//
// Back end 0. 1 opened and playing from the start (the device open and playing flags set), 0 failed
// (nothing stays open).
int OpenMciMovie(const char* path, const MovieVideoPlacement& place);
// v 0..256, as MciMovieVolume.
void SetMciMovieVolume(int32_t v);
// Pauses; the device and its last frame stay.
void StopMciMovie();
void CloseMciMovie();

// Back end 1. 0 playing (the playing flag set), -1 empty path, -2 any failure (nothing stays open).
int PlayDirectShowMovie(const char* path, const MovieVideoPlacement& place, int32_t volume);
// 0, or -1 when there is no video window.
int PlaceDirectShowVideo(const MovieVideoPlacement& place);
// v 0..256, as MovieVolumeHundredthsDb.
void SetDirectShowVolume(int32_t v);
void StopDirectShowMovie();
// Closes the movie and destroys its video window; nothing when there is none.
void ReleaseMovieGraph();

// Moves back end 0's video window (the device stays as it is).
void PlaceMciMovie(const MovieVideoPlacement& place);
