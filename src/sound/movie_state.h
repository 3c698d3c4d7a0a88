// The one movie the scripts play over the main window, and the back end chosen for the run.
//
// The commands change it on the thread that runs the script passes; the end of playback arrives on
// the GUI thread and a resize of the main window places the video from there, so what both sides
// touch is atomic.
#pragma once
#include <atomic>
#include <cstdint>

// Word 0 of the user settings: 0 the first back end (the end keeps the last frame and the device
// open until the stop command), 1 the second (the end releases the movie). Default 1.
extern uint8_t MovieBackend;

// What the frame step reads: while a movie owns the screen nothing is composed (back end 0 while its
// device is open, back end 1 while the movie plays).
struct MovieScreenRecord {
  std::atomic<uint32_t> mci_open;      // back end 0: the device is open
  std::atomic<uint8_t> graph_playing;  // the playing flag: from a start until the end, a stop or the stop command
};
extern MovieScreenRecord MovieScreen;

// The longest movie path, terminator included.
constexpr int32_t kMoviePathSize = 260;

struct MovieStateRecord {
  // The rectangle in logical window units.
  std::atomic<int32_t> x, y, width, height;
  int32_t volume;             // 0..256
  char path[kMoviePathSize];  // lower case, '\' separators; empty: no movie defined
};
extern MovieStateRecord MovieState;

// A movie of the library and the child window it draws into: one for each back end.
struct MovieDeviceRecord {
  std::atomic<uint32_t> movie;  // the library's id, 0 none
  std::atomic<int32_t> child;   // the video window, 0 none
};
extern MovieDeviceRecord MovieGraph;  // back end 1
extern MovieDeviceRecord MciMovie;    // back end 0

// Everything back to a fresh start (tests). Releases nothing.
void ResetMovieState();
