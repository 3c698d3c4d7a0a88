// The monitors as the window system lists them.
#include <QGuiApplication>
#include <QScreen>

#include "platform/display.h"
#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"

namespace {

DisplayRect RectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

std::vector<DisplayRect> QtMonitors(void*) {
  std::vector<DisplayRect> monitors;
  RunOnGuiThreadF([&] {
    if (!GuiRunning()) return;
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen, when there is one, is entry 0; the others follow in Qt's order. Without
    // a running GUI the list stays empty.
    if (primary) monitors.push_back(RectOf(primary->geometry()));
    for (QScreen* s : QGuiApplication::screens()) {
      // Qt's list contains the primary screen too, so it is skipped here to avoid a duplicate.
      if (s != primary) monitors.push_back(RectOf(s->geometry()));
    }
  });
  return monitors;
}

// The primary screen's area without panels and docks. When the result is false, the output is left
// as it was.
bool QtWorkArea(void*, DisplayRect* out) {
  bool known = false;
  RunOnGuiThreadF([&] {
    if (!GuiRunning()) return;
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
      *out = RectOf(primary->availableGeometry());
      known = true;
    }
  });
  return known;
}

const DisplayBackend kQtDisplay = {QtMonitors, QtWorkArea, nullptr};

}  // namespace

const DisplayBackend* GuiDisplayBackend() { return &kQtDisplay; }
