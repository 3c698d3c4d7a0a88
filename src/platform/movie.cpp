/*
 * Forwards movie calls to the installed backend table and carries the end of playback the other
 * way, to an installed sink. Both are held as atomic pointers, not copies, so a table or sink must
 * stay alive while a call may still use it. The backend pointer is never null: with none installed
 * it points at a table whose open returns 0, the id that pause, volume, view and close calls drop.
 */
#include "platform/movie.h"

#include <atomic>

namespace {

uint32_t NoOpen(void*, const MovieOpenSpec*) { return 0; }
void NoId(void*, uint32_t) {}
void NoVolume(void*, uint32_t, double) {}
void NoView(void*, uint32_t, const MovieView&) {}

const MovieBackend kNoMovies = {NoOpen, NoId, NoVolume, NoView, NoId, nullptr};

std::atomic<const MovieBackend*> g_backend{&kNoMovies};
std::atomic<const MovieEndSink*> g_sink{nullptr};

const MovieBackend* Backend() { return g_backend.load(std::memory_order_acquire); }

}  // namespace

uint32_t MovieOpen(const MovieOpenSpec* spec) {
  if (!spec || !spec->path) return 0;
  const MovieBackend* b = Backend();
  return b->open(b->ctx, spec);
}

void MoviePause(uint32_t id) {
  if (id == 0) return;
  const MovieBackend* b = Backend();
  b->pause(b->ctx, id);
}

void MovieSetVolume(uint32_t id, double volume) {
  if (id == 0) return;
  const MovieBackend* b = Backend();
  // Clamped to the library's range: -5 goes on as 0 and 130 as 100.
  b->set_volume(b->ctx, id, volume < 0 ? 0 : volume > 100 ? 100 : volume);
}

void MovieSetView(uint32_t id, const MovieView& view) {
  if (id == 0) return;
  const MovieBackend* b = Backend();
  b->set_view(b->ctx, id, view);
}

void MovieClose(uint32_t id) {
  if (id == 0) return;
  const MovieBackend* b = Backend();
  b->close(b->ctx, id);
}

void SetMovieEndSink(const MovieEndSink* sink) { g_sink.store(sink, std::memory_order_release); }

void DeliverMovieEnd(uint32_t id, MovieEnd how) {
  const MovieEndSink* sink = g_sink.load(std::memory_order_acquire);
  if (sink && sink->on_end) sink->on_end(sink->ctx, id, how);
}

void SetMovieBackend(const MovieBackend* backend) {
  g_backend.store(backend ? backend : &kNoMovies, std::memory_order_release);
}
