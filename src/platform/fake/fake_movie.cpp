/*
 * Plays nothing: each accepted Open adds a record, and later calls change that record. Closed
 * movies keep their place because an id is a position in the list, valid until the next install
 * clears it. Ends are reported after the lock is released, so the engine's handler may call back
 * into this backend.
 */
#include "platform/fake/fake_movie.h"

#include <cstdlib>

FakeMovies TheFakeMovies;

namespace {

using Guard = std::lock_guard<std::mutex>;

// Under the lock.
FakeMovie* Find(uint32_t id) {
  // With two movies, ids 1 and 2 find indexes 0 and 1, while 0 and 3 give null. The pointer must
  // not outlive the lock, since a later push_back may move the records.
  if (id == 0 || id > TheFakeMovies.movies.size()) return nullptr;
  return &TheFakeMovies.movies[id - 1];
}

uint32_t Open(void*, const MovieOpenSpec* spec) {
  Guard g(TheFakeMovies.lock);
  if (TheFakeMovies.refuse) return 0;
  FakeMovie m;
  m.id = static_cast<uint32_t>(TheFakeMovies.movies.size() + 1);
  m.path = spec->path;
  // Given a null buffer, realpath allocates its result, hence the free. For a missing file it
  // returns null; the open still succeeds, with `opened` empty.
  if (char* real = realpath(spec->path, nullptr)) {
    m.opened = real;
    std::free(real);
  }
  m.video_window = spec->video_window;
  m.keep_open = spec->keep_open;
  m.wait_ms = spec->wait_ms;
  m.volume = spec->volume;
  m.view = spec->view;
  m.open = true;
  TheFakeMovies.movies.push_back(m);
  return m.id;
}

void Pause(void*, uint32_t id) {
  Guard g(TheFakeMovies.lock);
  if (FakeMovie* m = Find(id); m && m->open) m->paused = true;
}

void SetVolume(void*, uint32_t id, double volume) {
  bool fail = false;
  {
    Guard g(TheFakeMovies.lock);
    if (FakeMovie* m = Find(id); m && m->open) {
      m->volume = volume;
      fail = TheFakeMovies.fail_at_volume;
      TheFakeMovies.fail_at_volume = false;
    }
  }
  // FakeMovieEnd takes the same lock, which is not recursive, so this call has to wait until the
  // guard above is gone.
  if (fail) FakeMovieEnd(id, MovieEnd::kFailed);
}

void SetView(void*, uint32_t id, const MovieView& view) {
  Guard g(TheFakeMovies.lock);
  if (FakeMovie* m = Find(id); m && m->open) m->view = view;
}

void Close(void*, uint32_t id) {
  Guard g(TheFakeMovies.lock);
  if (FakeMovie* m = Find(id)) m->open = false;
}

const MovieBackend kFakeMovies = {Open, Pause, SetVolume, SetView, Close, nullptr};

}  // namespace

FakeMovie FakeMovies::Movie(uint32_t id) {
  Guard g(lock);
  const FakeMovie* m = Find(id);
  return m ? *m : FakeMovie{};
}

FakeMovie FakeMovies::Latest() {
  Guard g(lock);
  return movies.empty() ? FakeMovie{} : movies.back();
}

int FakeMovies::OpenCount() {
  Guard g(lock);
  int n = 0;
  for (const FakeMovie& m : movies) n += m.open ? 1 : 0;
  return n;
}

void FakeMovieEnd(uint32_t id, MovieEnd how) {
  {
    Guard g(TheFakeMovies.lock);
    FakeMovie* m = Find(id);
    // A closed movie cannot end again, but one opened with keep_open stays open and may end
    // several times.
    if (!m || !m->open) return;
    if (!m->keep_open) m->open = false;
  }
  DeliverMovieEnd(id, how);
}

void InstallFakeMovies() {
  {
    Guard g(TheFakeMovies.lock);
    TheFakeMovies.movies.clear();
    TheFakeMovies.refuse = false;
    TheFakeMovies.fail_at_volume = false;
  }
  SetMovieBackend(&kFakeMovies);
}

void RemoveFakeMovies() { SetMovieBackend(nullptr); }
