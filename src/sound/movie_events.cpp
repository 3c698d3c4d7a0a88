#include "sound/movie_events.h"

#include <atomic>

#include "sound/movie_devices.h"
#include "sound/movie_state.h"

namespace {

// An end that matched no device: with the GUI thread and the script thread apart, it may come between
// a movie's open and the moment its start records it.
std::atomic<uint32_t> g_early_movie{0};
std::atomic<uint8_t> g_early_how{0};

bool HandleEnd(uint32_t movie, MovieEnd how) {
  if (MciMovie.movie.load() == movie) {
    OnMciNotify(movie, how);
    return true;
  }
  if (OnGraphEvent(movie) == 1) {
    MovieScreen.graph_playing.store(0);
    return true;
  }
  return false;
}

void OnMovieEnd(void*, uint32_t movie, MovieEnd how) {
  if (HandleEnd(movie, how)) return;
  g_early_how.store(static_cast<uint8_t>(how));
  g_early_movie.store(movie);
}

const MovieEndSink kMovieEndSink = {OnMovieEnd, nullptr};

}  // namespace

int OnGraphEvent(uint32_t movie) {
  if (movie == 0 || MovieGraph.movie.load() != movie) return 0;
  ReleaseMovieGraph();
  return 1;
}

void OnMciNotify(uint32_t movie, MovieEnd how) {
  if (movie == 0 || MciMovie.movie.load() != movie) return;
  MovieScreen.graph_playing.store(0);
  if (how == MovieEnd::kFailed) {
    // A file that cannot be played leaves nothing to show.
    CloseMciMovie();
    MovieScreen.mci_open.store(0);
  }
}

void InstallMovieEndSink() { SetMovieEndSink(&kMovieEndSink); }

void ClaimEarlyMovieEnd() {
  const uint32_t movie = g_early_movie.exchange(0);
  if (movie != 0) HandleEnd(movie, static_cast<MovieEnd>(g_early_how.load()));
}
