// The mouse cursor: its visibility over the game windows and its position.
#include <QCursor>
#include <QGuiApplication>
#include <atomic>

#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"
#include "platform/qt/qt_game_window.h"
#include "platform/window_host.h"

namespace {

std::atomic<bool> g_cursor_hidden{false};

}  // namespace

bool CursorHiddenOverWindows() { return g_cursor_hidden.load(std::memory_order_relaxed); }

void QtSetCursorVisible(void*, bool visible) {
  g_cursor_hidden.store(!visible, std::memory_order_relaxed);
  RunOnGuiThreadF([&] {
    for (QtWindowSlot& slot : QtWindowSlots) {
      if (slot.widget) slot.widget->setCursor(visible ? Qt::ArrowCursor : Qt::BlankCursor);
    }
  });
}

bool QtCursorVisible(void*) { return !g_cursor_hidden.load(std::memory_order_relaxed); }

bool QtCursorPos(void*, int32_t* x, int32_t* y) {
  bool known = false;
  RunOnGuiThreadF([&] {
    if (!GuiRunning()) return;
    const QPoint p = QCursor::pos();
    *x = p.x();
    *y = p.y();
    known = true;
  });
  return known;
}

void QtSetCursorPos(void*, int32_t x, int32_t y) {
  RunOnGuiThreadF([&] {
    if (GuiRunning()) QCursor::setPos(x, y);
  });
}

bool QtScreenToClient(void*, int32_t index, int32_t* x, int32_t* y) {
  bool found = false;
  RunOnGuiThreadF([&] {
    GameWindow* w = QtWindowSlots[index].widget;
    if (!w) return;
    const QPoint p = w->mapFromGlobal(QPoint(*x, *y));
    *x = p.x();
    *y = p.y();
    found = true;
  });
  return found;
}
