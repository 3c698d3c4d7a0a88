// A media library for tests: movies are records that play until the test ends them. Every open is
// kept (closed ones too) so tests can see what the engine asked for.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/movie.h"

struct FakeMovie {
  uint32_t id = 0;
  std::string path;
  std::string opened;  // the real path of the file `path` led to when opened ("" for none)
  uint64_t video_window = 0;
  bool keep_open = false;
  int32_t wait_ms = 0;
  double volume = 0;
  MovieView view{};  // as opened, then as last set
  bool paused = false;
  bool open = false;  // until closed, or until an end without keep_open
};

struct FakeMovies {
  std::mutex lock;
  std::vector<FakeMovie> movies;  // in the order of opening; id = index + 1
  bool refuse = false;            // the next opens fail (a file that does not load)
  // The next volume change ends its movie as failed, on the calling thread, before it returns: a file
  // that fails right after loading, its end coming while the engine is still starting it.
  bool fail_at_volume = false;

  // The movie with `id`, or an empty record.
  FakeMovie Movie(uint32_t id);
  // The latest opened movie, or an empty record.
  FakeMovie Latest();
  // How many movies are open now.
  int OpenCount();
};

extern FakeMovies TheFakeMovies;

// Ends movie `id` as the library would (a movie opened without keep_open closes), and reports the end
// to the engine's sink on the calling thread.
void FakeMovieEnd(uint32_t id, MovieEnd how);

// Installs the fake with no movies; RemoveFakeMovies restores the default.
void InstallFakeMovies();
void RemoveFakeMovies();
