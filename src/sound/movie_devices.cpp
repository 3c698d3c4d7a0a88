#include "sound/movie_devices.h"

#include "platform/window_host.h"
#include "sound/movie_state.h"
#include "sound/movie_volume.h"

namespace {

constexpr int32_t kMainWindow = 0;

HostChildRect ChildRect(const MovieVideoPlacement& p) { return {p.child.x, p.child.y, p.child.width, p.child.height}; }

// Moves a device's video window and its picture with it.
void PlaceDevice(const MovieDeviceRecord& device, const MovieVideoPlacement& place) {
  HostChildPlace(device.child.load(), ChildRect(place));
  MovieSetView(device.movie.load(), place.view);
}

// Claims and frees a device's movie and window; another thread releasing at the same time finds
// nothing left.
void ReleaseDevice(MovieDeviceRecord* device) {
  MovieClose(device->movie.exchange(0));
  HostChildDestroy(device->child.exchange(0));
}

// The movie owns the screen from here: its flags are set before the end handler can know the movie,
// so an end that comes at once (a file that fails right after loading) clears them after, never
// before.
void PublishStartedMovie(MovieDeviceRecord* device, uint32_t movie) {
  if (device == &MciMovie) MovieScreen.mci_open.store(1);
  MovieScreen.graph_playing.store(1);
  device->movie.store(movie);
}

}  // namespace

int OpenMciMovie(const char* path, const MovieVideoPlacement& place) {
  CloseMciMovie();
  const int32_t child = HostChildCreate(kMainWindow, ChildRect(place));
  MovieOpenSpec spec = {};
  spec.path = path;
  spec.video_window = HostChildNativeId(child);
  spec.view = place.view;
  spec.keep_open = true;
  spec.wait_ms = kMovieLoadWaitMs;
  spec.volume = LibraryVolumeFromMci(MciMovieVolume(MovieState.volume));
  const uint32_t movie = MovieOpen(&spec);
  if (movie == 0) {
    HostChildDestroy(child);
    return 0;
  }
  MciMovie.child.store(child);
  PublishStartedMovie(&MciMovie, movie);
  return 1;
}

void SetMciMovieVolume(int32_t v) { MovieSetVolume(MciMovie.movie.load(), LibraryVolumeFromMci(MciMovieVolume(v))); }

void StopMciMovie() { MoviePause(MciMovie.movie.load()); }

void CloseMciMovie() { ReleaseDevice(&MciMovie); }

void PlaceMciMovie(const MovieVideoPlacement& place) { PlaceDevice(MciMovie, place); }

int PlayDirectShowMovie(const char* path, const MovieVideoPlacement& place, int32_t volume) {
  if (path == nullptr || path[0] == '\0') return -1;
  ReleaseMovieGraph();
  const int32_t child = HostChildCreate(kMainWindow, ChildRect(place));
  if (child == 0) return -2;
  MovieGraph.child.store(child);
  MovieOpenSpec spec = {};
  spec.path = path;
  spec.video_window = HostChildNativeId(child);
  spec.view = place.view;
  spec.keep_open = false;
  spec.wait_ms = kMovieLoadWaitMs;
  spec.volume = LibraryVolumeFromHundredthsDb(MovieVolumeHundredthsDb(volume));
  const uint32_t movie = MovieOpen(&spec);
  if (movie == 0) {
    // An empty window left over the picture would hide the game.
    ReleaseMovieGraph();
    return -2;
  }
  PublishStartedMovie(&MovieGraph, movie);
  SetDirectShowVolume(volume);
  return 0;
}

int PlaceDirectShowVideo(const MovieVideoPlacement& place) {
  if (!HostChildExists(MovieGraph.child.load())) return -1;
  PlaceDevice(MovieGraph, place);
  return 0;
}

void SetDirectShowVolume(int32_t v) {
  MovieSetVolume(MovieGraph.movie.load(), LibraryVolumeFromHundredthsDb(MovieVolumeHundredthsDb(v)));
}

void StopDirectShowMovie() { MoviePause(MovieGraph.movie.load()); }

void ReleaseMovieGraph() { ReleaseDevice(&MovieGraph); }
