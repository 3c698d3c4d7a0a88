#include "platform/x11/x11_display_modes.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/display.h"
#include "platform/host_facts.h"
#include "platform/x11/randr_orientation.h"

namespace {

struct SavedCrtc {
  RRCrtc crtc;
  RRMode mode;
  int x, y;
  Rotation rotation;
  std::vector<RROutput> outputs;
};

// The screen's size in pixels and millimetres.
struct ScreenSize {
  int width, height, mm_width, mm_height;
};

struct SavedPlace {
  Window window;
  int x, y;
  unsigned width, height;
};

// At most this many windows keep their place.
constexpr size_t kPlacementLimit = 1024;

struct X11Connection {
  std::mutex lock;
  Display* display = nullptr;
  bool tried = false;
  bool randr = false;
  bool exit_hook = false;
  std::vector<SavedCrtc> saved;
  // The screen's size from before it first grew to hold a mode (none while it has not).
  bool screen_grown = false;
  ScreenSize saved_screen = {};
  std::vector<SavedPlace> places;
};

X11Connection& Conn() {
  static X11Connection c;
  return c;
}

// Errors of the requests below are answers, not reasons to end the process.
int g_x_error = 0;
int RecordXError(Display*, XErrorEvent* e) {
  g_x_error = e->error_code;
  return 0;
}

struct ErrorTrap {
  explicit ErrorTrap(Display* d) : display(d) {
    g_x_error = 0;
    old = XSetErrorHandler(RecordXError);
  }
  ~ErrorTrap() {
    XSync(display, False);
    XSetErrorHandler(old);
  }
  bool Failed() {
    XSync(display, False);
    return g_x_error != 0;
  }
  Display* display;
  XErrorHandler old;
};

// The open display (lock held); null when there is none.
Display* Open(X11Connection& c) {
  if (!c.tried) {
    c.tried = true;
    c.display = XOpenDisplay(nullptr);
    int event_base, error_base, major = 0, minor = 0;
    c.randr = c.display && XRRQueryExtension(c.display, &event_base, &error_base) &&
              XRRQueryVersion(c.display, &major, &minor) && (major > 1 || (major == 1 && minor >= 2));
  }
  return c.display;
}

struct CrtcOfMonitor {
  RRCrtc crtc = 0;
  XRRCrtcInfo* info = nullptr;
};

// The CRTC that shows the monitor: at its top left, of its size when several are there.
CrtcOfMonitor FindCrtc(Display* d, XRRScreenResources* res, const DisplayRect& monitor) {
  CrtcOfMonitor found;
  for (int i = 0; i < res->ncrtc; ++i) {
    XRRCrtcInfo* ci = XRRGetCrtcInfo(d, res, res->crtcs[i]);
    if (!ci) continue;
    const bool here = ci->mode != None && ci->noutput > 0 && ci->x == monitor.x && ci->y == monitor.y;
    const bool exact = here && int32_t(ci->width) == monitor.width && int32_t(ci->height) == monitor.height;
    if (here && (!found.info || exact)) {
      if (found.info) XRRFreeCrtcInfo(found.info);
      found = {res->crtcs[i], ci};
      if (exact) break;
      continue;
    }
    XRRFreeCrtcInfo(ci);
  }
  return found;
}

const XRRModeInfo* ModeInfo(XRRScreenResources* res, RRMode id) {
  for (int i = 0; i < res->nmode; ++i) {
    if (res->modes[i].id == id) return &res->modes[i];
  }
  return nullptr;
}

// The modes of the CRTC's first output, in the output's order (preferred first).
std::vector<const XRRModeInfo*> OutputModes(Display* d, XRRScreenResources* res, const XRRCrtcInfo* ci) {
  std::vector<const XRRModeInfo*> modes;
  XRROutputInfo* oi = XRRGetOutputInfo(d, res, ci->outputs[0]);
  if (!oi) return modes;
  for (int i = 0; i < oi->nmode; ++i) {
    if (const XRRModeInfo* m = ModeInfo(res, oi->modes[i])) modes.push_back(m);
  }
  XRRFreeOutputInfo(oi);
  return modes;
}

int32_t DesktopDepth() {
  HostDesktop desktop = {};
  HostDesktopGeometry(&desktop);
  return desktop.depth;
}

// The modes RandR lists for the CRTC at the monitor's place; empty without RandR 1.2 or such a CRTC.
std::vector<DisplayMode> RandrModes(const DisplayRect& monitor, int32_t depth) {
  X11Connection& c = Conn();
  std::lock_guard<std::mutex> g(c.lock);
  Display* d = Open(c);
  std::vector<DisplayMode> out;
  if (!d || !c.randr) return out;
  ErrorTrap trap(d);
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
  if (!res) return out;
  CrtcOfMonitor crtc = FindCrtc(d, res, monitor);
  if (crtc.info) {
    for (const XRRModeInfo* m : OutputModes(d, res, crtc.info)) {
      // As the monitor shows it: a portrait monitor's CRTC is turned.
      const OrientedSize size = ModeSizeOnCrtc(int32_t(m->width), int32_t(m->height), crtc.info->rotation);
      bool listed = false;
      for (const DisplayMode& o : out) listed |= o.width == size.width && o.height == size.height;
      if (!listed) out.push_back({size.width, size.height, depth});
    }
    XRRFreeCrtcInfo(crtc.info);
  }
  XRRFreeScreenResources(res);
  return out;
}

// The screen's size now: the root window follows it. The millimetres keep the density the screen had
// when the connection opened.
ScreenSize CurrentScreen(Display* d) {
  Window root;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(d, DefaultRootWindow(d), &root, &x, &y, &width, &height, &border, &depth);
  const int s = DefaultScreen(d);
  const int64_t px_w = std::max(DisplayWidth(d, s), 1), px_h = std::max(DisplayHeight(d, s), 1);
  return {int(width), int(height), int(int64_t{DisplayWidthMM(d, s)} * width / px_w),
          int(int64_t{DisplayHeightMM(d, s)} * height / px_h)};
}

void RestoreLocked(X11Connection& c) {
  if ((c.saved.empty() && !c.screen_grown) || !c.display) return;
  Display* d = c.display;
  ErrorTrap trap(d);
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
  if (res) {
    for (SavedCrtc& s : c.saved) {
      XRRSetCrtcConfig(d, res, s.crtc, CurrentTime, s.x, s.y, s.mode, s.rotation, s.outputs.data(),
                       static_cast<int>(s.outputs.size()));
    }
    XRRFreeScreenResources(res);
  }
  // Once the CRTCs show their old modes again they fit the old size.
  if (c.screen_grown) {
    const ScreenSize& s = c.saved_screen;
    XRRSetScreenSize(d, DefaultRootWindow(d), s.width, s.height, s.mm_width, s.mm_height);
  }
  c.saved.clear();
  c.screen_grown = false;
}

void Restore(void*) {
  X11Connection& c = Conn();
  std::lock_guard<std::mutex> g(c.lock);
  RestoreLocked(c);
}

void RestoreAtExit() { Restore(nullptr); }

// A thread that died holding the lock may have left the connection in the middle of a request:
// then nothing is sent.
void RestoreAfterCrash(void*) {
  X11Connection& c = Conn();
  std::unique_lock<std::mutex> g(c.lock, std::try_to_lock);
  if (g.owns_lock()) RestoreLocked(c);
}

std::vector<DisplayMode> Modes(void*, const DisplayRect& monitor) {
  const int32_t depth = DesktopDepth();
  std::vector<DisplayMode> out = RandrModes(monitor, depth);
  // Without RandR's modes the monitor keeps the one it shows, so full screen is borderless on it.
  if (out.empty()) out.push_back({monitor.width, monitor.height, depth});
  return out;
}

// A CRTC shows only what lies on the screen: the screen grows to reach right and bottom (the size
// from before the first growth is kept for restore). false when the server cannot make it so large.
bool GrowScreenFor(X11Connection& c, Display* d, int right, int bottom) {
  const ScreenSize now = CurrentScreen(d);
  if (right <= now.width && bottom <= now.height) return true;
  const Window root = DefaultRootWindow(d);
  int min_w = 0, min_h = 0, max_w = 0, max_h = 0;
  if (!XRRGetScreenSizeRange(d, root, &min_w, &min_h, &max_w, &max_h)) return false;
  const int width = std::max(now.width, right), height = std::max(now.height, bottom);
  if (width > max_w || height > max_h) return false;
  if (!c.screen_grown) {
    c.screen_grown = true;
    c.saved_screen = now;
  }
  const int mm_w = now.width > 0 ? int(int64_t{now.mm_width} * width / now.width) : 0;
  const int mm_h = now.height > 0 ? int(int64_t{now.mm_height} * height / now.height) : 0;
  g_x_error = 0;
  XRRSetScreenSize(d, root, width, height, mm_w, mm_h);
  XSync(d, False);
  return g_x_error == 0;
}

int32_t SetRandrMode(const DisplayRect& monitor, const DisplayMode& mode, int32_t depth) {
  X11Connection& c = Conn();
  std::lock_guard<std::mutex> g(c.lock);
  Display* d = Open(c);
  if (!d || !c.randr || mode.depth != depth) return kDisplayModeMissing;
  ErrorTrap trap(d);
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
  if (!res) return kDisplayModeMissing;
  int32_t result = kDisplayModeMissing;
  CrtcOfMonitor crtc = FindCrtc(d, res, monitor);
  if (crtc.info) {
    const XRRCrtcInfo* ci = crtc.info;
    RRMode id = None;
    for (const XRRModeInfo* m : OutputModes(d, res, ci)) {
      const OrientedSize size = ModeSizeOnCrtc(int32_t(m->width), int32_t(m->height), ci->rotation);
      if (size.width == mode.width && size.height == mode.height) {
        id = m->id;
        break;
      }
    }
    if (id == ci->mode) {
      result = kDisplayModeApplied;
    } else if (id != None) {
      bool kept = false;
      for (const SavedCrtc& s : c.saved) kept |= s.crtc == crtc.crtc;
      if (!kept) {
        c.saved.push_back({crtc.crtc, ci->mode, ci->x, ci->y, ci->rotation,
                           std::vector<RROutput>(ci->outputs, ci->outputs + ci->noutput)});
        if (!c.exit_hook) {
          c.exit_hook = true;
          std::atexit(RestoreAtExit);
        }
      }
      result = GrowScreenFor(c, d, ci->x + mode.width, ci->y + mode.height) ? kDisplayModeApplied : kDisplayModeRefused;
      if (result == kDisplayModeApplied) {
        const Status s =
            XRRSetCrtcConfig(d, res, crtc.crtc, CurrentTime, ci->x, ci->y, id, ci->rotation, ci->outputs, ci->noutput);
        result = (s == RRSetConfigSuccess && !trap.Failed()) ? kDisplayModeApplied : kDisplayModeRefused;
      }
    }
    XRRFreeCrtcInfo(crtc.info);
  }
  XRRFreeScreenResources(res);
  return result;
}

int32_t SetMode(void*, const DisplayRect& monitor, const DisplayMode& mode) {
  const int32_t depth = DesktopDepth();
  const int32_t result = SetRandrMode(monitor, mode, depth);
  const bool current = mode.width == monitor.width && mode.height == monitor.height && mode.depth == depth;
  return result == kDisplayModeMissing && current ? int32_t{kDisplayModeApplied} : result;
}

const DisplayModeBackend kX11Modes = {Modes, SetMode, Restore, RestoreAfterCrash, nullptr};

// A 32-bit property of `w` as a list; empty when it is missing.
std::vector<unsigned long> CardinalList(Display* d, Window w, const char* name, Atom type) {
  std::vector<unsigned long> out;
  Atom actual;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(d, name, False);
  if (XGetWindowProperty(d, w, atom, 0, 4096, False, type, &actual, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    out.assign(values, values + count);
  }
  if (data) XFree(data);
  return out;
}

bool Titled(Display* d, Window w) {
  XTextProperty name = {};
  const bool titled = XGetWMName(d, w, &name) && name.value && name.nitems > 0;
  if (name.value) XFree(name.value);
  if (titled) return true;
  Atom actual;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const bool net =
      XGetWindowProperty(d, w, net_name, 0, 1, False, utf8, &actual, &format, &count, &after, &data) == Success &&
      data && count > 0;
  if (data) XFree(data);
  return net;
}

void SavePlaces(void*) {
  X11Connection& c = Conn();
  std::lock_guard<std::mutex> g(c.lock);
  c.places.clear();
  Display* d = Open(c);
  if (!d) return;
  ErrorTrap trap(d);
  const Window root = DefaultRootWindow(d);
  const auto own_pid = static_cast<unsigned long>(getpid());
  for (unsigned long id : CardinalList(d, root, "_NET_CLIENT_LIST", XA_WINDOW)) {
    if (c.places.size() >= kPlacementLimit) break;
    const Window w = static_cast<Window>(id);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || !Titled(d, w)) continue;
    // The engine's own windows follow the engine, not this list.
    const std::vector<unsigned long> pid = CardinalList(d, w, "_NET_WM_PID", XA_CARDINAL);
    if (!pid.empty() && pid[0] == own_pid) continue;
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child)) continue;
    c.places.push_back({w, x - a.border_width, y - a.border_width, unsigned(a.width), unsigned(a.height)});
  }
}

void RestorePlaces(void*) {
  X11Connection& c = Conn();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.display || c.places.empty()) return;
  ErrorTrap trap(c.display);
  for (const SavedPlace& p : c.places) XMoveResizeWindow(c.display, p.window, p.x, p.y, p.width, p.height);
  c.places.clear();
}

const WindowPlacementBackend kX11Places = {SavePlaces, RestorePlaces, nullptr};

}  // namespace

const DisplayModeBackend* X11DisplayModeBackend() {
  X11Connection& c = Conn();
  std::lock_guard<std::mutex> g(c.lock);
  return Open(c) && c.randr ? &kX11Modes : nullptr;
}

const WindowPlacementBackend* X11WindowPlacementBackend() {
  X11Connection& c = Conn();
  std::lock_guard<std::mutex> g(c.lock);
  return Open(c) ? &kX11Places : nullptr;
}

void X11ResetScreenSaver() {
  X11Connection& c = Conn();
  std::lock_guard<std::mutex> g(c.lock);
  Display* d = Open(c);
  if (!d) return;
  XResetScreenSaver(d);
  XFlush(d);
}

bool X11WindowSize(uint64_t id, int32_t* width, int32_t* height) {
  X11Connection& c = Conn();
  std::lock_guard<std::mutex> g(c.lock);
  Display* d = Open(c);
  if (!d || id == 0) return false;
  ErrorTrap trap(d);
  XWindowAttributes a;
  const Status ok = XGetWindowAttributes(d, static_cast<Window>(id), &a);
  if (ok == 0 || trap.Failed()) return false;
  *width = a.width;
  *height = a.height;
  return true;
}
