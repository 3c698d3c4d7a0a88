// An Xvfb of the test's own, for tests that change the X screen (display modes, its size), so that
// the Xvfb the other gui tests share is left as it is.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

extern char** environ;

namespace gui_test {

struct OwnXvfb {
  pid_t server = 0;
  Display* x = nullptr;  // a connection of the test's own
};

// Starts Xvfb with a screen of `screen` ("1920x1080x24") on a free display and points DISPLAY at it
// (Qt through xcb). false when it cannot be started.
inline bool StartOwnXvfb(const char* screen, OwnXvfb* out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const int spawned = posix_spawnp(&out->server, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string number;
  char c;
  while (spawned == 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (spawned != 0 || number.empty()) return false;
  setenv("DISPLAY", (":" + number).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  out->x = XOpenDisplay(nullptr);
  return out->x != nullptr;
}

inline void StopOwnXvfb(OwnXvfb* s) {
  if (s->x) XCloseDisplay(s->x);
  s->x = nullptr;
  if (s->server > 0) {
    kill(s->server, SIGTERM);
    waitpid(s->server, nullptr, 0);
  }
  s->server = 0;
}

// The size of the first CRTC's mode as the server reports it.
inline std::pair<int, int> CrtcSize(Display* x) {
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(x, DefaultRootWindow(x));
  std::pair<int, int> size{0, 0};
  for (int i = 0; i < res->ncrtc && size.first == 0; ++i) {
    XRRCrtcInfo* ci = XRRGetCrtcInfo(x, res, res->crtcs[i]);
    if (ci->mode != 0) size = {int(ci->width), int(ci->height)};
    XRRFreeCrtcInfo(ci);
  }
  XRRFreeScreenResources(res);
  return size;
}

// The timings of a mode as a monitor would offer it.
struct ModeTimings {
  unsigned width, height;
  unsigned long dot_clock;
  unsigned h_sync_start, h_sync_end, h_total, v_sync_start, v_sync_end, v_total;
};

// Adds the mode to the first output of `res`; its id.
inline RRMode AddOutputMode(Display* x, XRRScreenResources* res, const ModeTimings& t) {
  std::string name = std::to_string(t.width) + "x" + std::to_string(t.height);
  XRRModeInfo info = {};
  info.width = t.width;
  info.height = t.height;
  info.dotClock = t.dot_clock;
  info.hSyncStart = t.h_sync_start;
  info.hSyncEnd = t.h_sync_end;
  info.hTotal = t.h_total;
  info.vSyncStart = t.v_sync_start;
  info.vSyncEnd = t.v_sync_end;
  info.vTotal = t.v_total;
  info.name = name.data();
  info.nameLength = static_cast<unsigned>(name.size());
  const RRMode mode = XRRCreateMode(x, DefaultRootWindow(x), &info);
  XRRAddOutputMode(x, res->outputs[0], mode);
  return mode;
}

}  // namespace gui_test
