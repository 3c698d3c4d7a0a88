// Movies: one file played by a media library, its picture drawn into a native child window of the
// main window (window_host.h), or no picture at all (audio and timing only) when there is no native
// window to draw into. Every call may come from any thread; the backend does its work on the GUI
// thread. The end of playback comes back through the sink the engine installs, on the GUI thread.
//
// The free functions go to the installed backend (libmpv, installed at start-up; a fake in tests).
// Without one no movie opens.
#pragma once
#include <cstdint>

// Where the picture lies in its video window: the rectangle it fills, in the window's pixels, which
// may reach beyond the window (only the part inside is drawn). A window of 0 x 0 takes the picture
// as filling the window, whatever its size.
struct MovieView {
  int32_t window_width, window_height;
  int32_t x, y, width, height;
};

struct MovieOpenSpec {
  // Absolute path of a regular file, never read as a URL: the engine hands a name in /proc/self/fd,
  // which leads to the file it opened and checked.
  const char* path;
  uint64_t video_window;  // native window to draw into; 0: no picture
  // true: the end keeps the last frame shown and the movie open until it is closed; false: the end
  // closes the movie in the library.
  bool keep_open;
  // Above 0: the open waits up to this long for the file to load or fail, and fails when it failed.
  int32_t wait_ms;
  double volume;  // the library's volume, 0 to 100 (cubic: 50 gives an amplitude of 1/8)
  MovieView view;
};

enum class MovieEnd : uint8_t {
  kFinished = 0,  // played to its end
  kFailed = 1,    // the file could not be read or decoded
};

// Opens the file and starts playing it from the start: the movie's id (above 0), or 0 when it could
// not be opened (with `wait_ms`: also when loading failed within that time).
uint32_t MovieOpen(const MovieOpenSpec* spec);
// Pauses; the frame shown stays. Nothing for an unknown id.
void MoviePause(uint32_t id);
void MovieSetVolume(uint32_t id, double volume);
// Changes where the picture lies in its window (after the window was moved or resized).
void MovieSetView(uint32_t id, const MovieView& view);
// Ends playback and forgets the movie; its end is never reported after this.
void MovieClose(uint32_t id);

struct MovieEndSink {
  void (*on_end)(void* ctx, uint32_t id, MovieEnd how);
  void* ctx;
};
// Installs the sink (null: ends are dropped). Any thread.
void SetMovieEndSink(const MovieEndSink* sink);
// For backends: hands an end to the sink, on the GUI thread.
void DeliverMovieEnd(uint32_t id, MovieEnd how);

// A media library: one function for each free function above, each given `ctx`.
struct MovieBackend {
  uint32_t (*open)(void* ctx, const MovieOpenSpec* spec);
  void (*pause)(void* ctx, uint32_t id);
  void (*set_volume)(void* ctx, uint32_t id, double volume);
  void (*set_view)(void* ctx, uint32_t id, const MovieView& view);
  void (*close)(void* ctx, uint32_t id);
  void* ctx;
};
// Installs `backend` (null restores the default: no movies).
void SetMovieBackend(const MovieBackend* backend);
