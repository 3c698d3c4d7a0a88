// Movies through libmpv. Each movie has its own player handle, made, driven and destroyed on the GUI
// thread. The player's wake-up callback (any thread) posts a drain of its events to the GUI thread;
// the drain finds the player by its id, and ids are never reused, so the wake-ups of a player that
// has been destroyed meanwhile find nothing and are dropped.
#include "platform/mpv/mpv_movie.h"

#include <mpv/client.h>

#include <chrono>
#include <clocale>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"
#include "platform/movie.h"

namespace {

struct Player {
  mpv_handle* mpv;
  bool keep_open;
  bool ended;  // the end has been reported
};

// GUI thread only.
std::unordered_map<uint32_t, Player> g_players;
uint32_t g_next_id = 1;

// The player reads only what the engine hands it: no configuration, scripts, network helpers,
// terminal, on-screen controls or key bindings, no files found beside the movie, no playlists or
// references that lead to other files, and the demuxer opens nothing but local files.
const char* const kSafeOptions[][2] = {
    {"config", "no"},
    {"load-scripts", "no"},
    {"ytdl", "no"},
    {"terminal", "no"},
    {"osc", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"input-cursor", "no"},
    {"keepaspect", "no"},
    {"hwdec", "no"},
    {"sub-auto", "no"},
    {"audio-file-auto", "no"},
    {"cover-art-auto", "no"},
    {"load-unsafe-playlists", "no"},
    {"access-references", "no"},
    {"ordered-chapters", "no"},
    {"resume-playback", "no"},
    {"demuxer-lavf-o", "protocol_whitelist=file"},
    {"idle", "yes"},
    {"audio-display", "no"},
    {"osd-level", "0"},
};

void DrainPlayer(uint32_t id);

// Places the picture in the window as `view` says. The player stretches the picture over the whole
// window unless it keeps an aspect; for a picture that reaches beyond the window the aspect is made
// the window's (so the picture fits it exactly first), then scaled to the view's size from the
// window's top left corner and shifted by its origin. The player then decodes and scales only the
// part that shows. `set` is mpv_set_option before the player starts, mpv_set_property after.
bool ApplyView(mpv_handle* mpv, const MovieView& view, int (*set)(mpv_handle*, const char*, mpv_format, void*)) {
  auto put = [&](const char* name, double v) { return set(mpv, name, MPV_FORMAT_DOUBLE, &v) >= 0; };
  auto put_string = [&](const char* name, const char* v) {
    char* text = const_cast<char*>(v);
    return set(mpv, name, MPV_FORMAT_STRING, &text) >= 0;
  };
  const bool fills =
      view.window_width <= 0 || view.window_height <= 0 || view.width <= 0 || view.height <= 0 ||
      (view.x == 0 && view.y == 0 && view.width == view.window_width && view.height == view.window_height);
  if (fills) return put_string("keepaspect", "no");
  const std::string aspect = std::to_string(view.window_width) + ":" + std::to_string(view.window_height);
  return put_string("video-aspect-override", aspect.c_str()) && put("video-align-x", -1) && put("video-align-y", -1) &&
         put("video-scale-x", static_cast<double>(view.width) / view.window_width) &&
         put("video-scale-y", static_cast<double>(view.height) / view.window_height) &&
         put("video-pan-x", static_cast<double>(view.x) / view.width) &&
         put("video-pan-y", static_cast<double>(view.y) / view.height) && put_string("keepaspect", "yes");
}

// Wake-ups that came on the GUI thread itself, from inside one of our calls into the player: the
// player's API must not be entered from its callback, so they are drained when that call is over.
std::mutex g_deferred_lock;
std::vector<uint32_t> g_deferred;

void OnWakeup(void* data) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
  if (IsGuiThread()) {
    std::lock_guard<std::mutex> g(g_deferred_lock);
    g_deferred.push_back(id);
    return;
  }
  PostToGuiThread([id] { DrainPlayer(id); });
}

// At the end of every call into the players, on the GUI thread.
void DrainDeferred() {
  std::vector<uint32_t> ids;
  {
    std::lock_guard<std::mutex> g(g_deferred_lock);
    ids.swap(g_deferred);
  }
  for (uint32_t id : ids) DrainPlayer(id);
}

// Takes every pending event of player `id` and reports its end once.
void DrainPlayer(uint32_t id) {
  auto it = g_players.find(id);
  if (it == g_players.end()) return;
  Player& p = it->second;
  bool report = false;
  MovieEnd how = MovieEnd::kFinished;
  for (;;) {
    mpv_event* ev = mpv_wait_event(p.mpv, 0);
    if (ev->event_id == MPV_EVENT_NONE) break;
    if (ev->event_id == MPV_EVENT_END_FILE) {
      const auto* end = static_cast<const mpv_event_end_file*>(ev->data);
      if (end->reason == MPV_END_FILE_REASON_EOF || end->reason == MPV_END_FILE_REASON_ERROR) {
        report = true;
        how = end->reason == MPV_END_FILE_REASON_ERROR ? MovieEnd::kFailed : MovieEnd::kFinished;
      }
    } else if (ev->event_id == MPV_EVENT_PROPERTY_CHANGE) {
      // With keep-open the end of the file shows only here.
      const auto* prop = static_cast<const mpv_event_property*>(ev->data);
      if (prop->format == MPV_FORMAT_FLAG && *static_cast<const int*>(prop->data) != 0) report = true;
    }
  }
  if (!report || p.ended) return;
  p.ended = true;
  // The engine may close the movie from its handler: nothing of the player is used after this.
  DeliverMovieEnd(id, how);
}

void Destroy(mpv_handle* mpv) {
  mpv_set_wakeup_callback(mpv, nullptr, nullptr);
  mpv_terminate_destroy(mpv);
}

// Waits for the file to load (true) or fail (false), serving other GUI work meanwhile.
bool WaitLoaded(mpv_handle* mpv, int32_t wait_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    mpv_event* ev = mpv_wait_event(mpv, 0.01);
    if (ev->event_id == MPV_EVENT_FILE_LOADED) return true;
    if (ev->event_id == MPV_EVENT_END_FILE || ev->event_id == MPV_EVENT_SHUTDOWN) return false;
    ServeGuiCalls();
  }
  return false;
}

mpv_handle* MakePlayer(const MovieOpenSpec* spec) {
  // The player refuses to start unless numbers are read the C way, and the window system set the
  // user's locale when it started.
  std::setlocale(LC_NUMERIC, "C");
  mpv_handle* mpv = mpv_create();
  if (!mpv) return nullptr;
  bool ok = true;
  for (const auto& o : kSafeOptions) ok = ok && mpv_set_option_string(mpv, o[0], o[1]) >= 0;
  // The built-in overlay scripts would only cost start-up time; a player without them refuses these.
  for (const char* builtin : {"load-stats-overlay", "load-osd-console", "load-auto-profiles"}) {
    mpv_set_option_string(mpv, builtin, "no");
  }
  ok = ok && mpv_set_option_string(mpv, "keep-open", spec->keep_open ? "yes" : "no") >= 0;
  if (spec->video_window != 0) {
    auto wid = static_cast<int64_t>(spec->video_window);
    ok = ok && mpv_set_option(mpv, "wid", MPV_FORMAT_INT64, &wid) >= 0;
    ok = ok && mpv_set_option_string(mpv, "vo", "x11") >= 0;
    ok = ok && ApplyView(mpv, spec->view, mpv_set_option);
  } else {
    ok = ok && mpv_set_option_string(mpv, "vo", "null") >= 0;
  }
  const bool headless = !GuiRunning() || GuiHeadless();
  ok = ok && mpv_set_option_string(mpv, "ao", headless ? "null" : "pulse,alsa,null") >= 0;
  double volume = spec->volume;
  ok = ok && mpv_set_option(mpv, "volume", MPV_FORMAT_DOUBLE, &volume) >= 0;
  ok = ok && mpv_initialize(mpv) >= 0;
  if (ok && spec->keep_open) ok = mpv_observe_property(mpv, 0, "eof-reached", MPV_FORMAT_FLAG) >= 0;
  if (!ok) {
    mpv_terminate_destroy(mpv);
    return nullptr;
  }
  return mpv;
}

uint32_t Open(void*, const MovieOpenSpec* spec) {
  // Only absolute paths: a relative one could read as a URL or an option.
  if (spec->path[0] != '/') return 0;
  uint32_t id = 0;
  RunOnGuiThreadF([&] {
    mpv_handle* mpv = MakePlayer(spec);
    if (!mpv) return;
    const char* cmd[] = {"loadfile", spec->path, nullptr};
    if (mpv_command(mpv, cmd) < 0 || (spec->wait_ms > 0 && !WaitLoaded(mpv, spec->wait_ms))) {
      mpv_terminate_destroy(mpv);
      return;
    }
    id = g_next_id++;
    g_players[id] = Player{mpv, spec->keep_open, false};
    mpv_set_wakeup_callback(mpv, OnWakeup, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
    // Events that came before the callback was set woke nobody.
    {
      std::lock_guard<std::mutex> g(g_deferred_lock);
      g_deferred.push_back(id);
    }
    DrainDeferred();
  });
  return id;
}

void Pause(void*, uint32_t id) {
  RunOnGuiThreadF([&] {
    auto it = g_players.find(id);
    if (it != g_players.end()) mpv_set_property_string(it->second.mpv, "pause", "yes");
    DrainDeferred();
  });
}

void SetVolume(void*, uint32_t id, double volume) {
  RunOnGuiThreadF([&] {
    auto it = g_players.find(id);
    if (it != g_players.end()) mpv_set_property(it->second.mpv, "volume", MPV_FORMAT_DOUBLE, &volume);
    DrainDeferred();
  });
}

void SetView(void*, uint32_t id, const MovieView& view) {
  RunOnGuiThreadF([&] {
    auto it = g_players.find(id);
    if (it != g_players.end()) ApplyView(it->second.mpv, view, mpv_set_property);
    DrainDeferred();
  });
}

void Close(void*, uint32_t id) {
  RunOnGuiThreadF([&] {
    auto it = g_players.find(id);
    if (it == g_players.end()) return;
    mpv_handle* mpv = it->second.mpv;
    g_players.erase(it);
    Destroy(mpv);
    DrainDeferred();
  });
}

const MovieBackend kMpvMovies = {Open, Pause, SetVolume, SetView, Close, nullptr};

}  // namespace

const MovieBackend* MpvMovieBackend() { return &kMpvMovies; }
