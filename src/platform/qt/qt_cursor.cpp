// The mouse cursor: its visibility over the game windows and its position.
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <atomic>

#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"
#include "platform/qt/qt_game_window.h"
#include "platform/window_host.h"

namespace {

std::atomic<bool> g_cursor_hidden{false};
// The cursor to show while it is visible (GUI thread; made at first use, once the application exists,
// and kept to the end of the process, past the application).
QCursor& VisibleCursor() {
  static QCursor* cursor = new QCursor(Qt::ArrowCursor);
  return *cursor;
}

// Shows the visible cursor (or none, while hidden) over every game window (GUI thread).
void ApplyToWindows() {
  for (QtWindowSlot& slot : QtWindowSlots) {
    if (slot.widget) slot.widget->setCursor(CursorHiddenOverWindows() ? QCursor(Qt::BlankCursor) : VisibleCursor());
  }
}

Qt::CursorShape QtShape(HostCursorShape shape) {
  switch (shape) {
    case HostCursorShape::kIBeam: return Qt::IBeamCursor;
    case HostCursorShape::kWait: return Qt::WaitCursor;
    case HostCursorShape::kCross: return Qt::CrossCursor;
    case HostCursorShape::kUpArrow: return Qt::UpArrowCursor;
    case HostCursorShape::kSizeNwse: return Qt::SizeFDiagCursor;
    case HostCursorShape::kSizeNesw: return Qt::SizeBDiagCursor;
    case HostCursorShape::kSizeWe: return Qt::SizeHorCursor;
    case HostCursorShape::kSizeNs: return Qt::SizeVerCursor;
    case HostCursorShape::kSizeAll: return Qt::SizeAllCursor;
    case HostCursorShape::kNo: return Qt::ForbiddenCursor;
    case HostCursorShape::kHand: return Qt::PointingHandCursor;
    case HostCursorShape::kAppStarting: return Qt::BusyCursor;
    case HostCursorShape::kHelp: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

QCursor VisibleGameCursor() { return VisibleCursor(); }

void QtSetCursorShape(void*, HostCursorShape shape) {
  RunOnGuiThreadF([&] {
    VisibleCursor() = QCursor(QtShape(shape));
    ApplyToWindows();
  });
}

bool QtSetCursorImage(void*, const uint8_t* bgra, int32_t width, int32_t height, int32_t hot_x, int32_t hot_y) {
  bool made = false;
  RunOnGuiThreadF([&] {
    if (!GuiRunning()) return;
    // B,G,R,A in memory is Qt's ARGB32 on a little-endian machine; the copy owns its pixels.
    const QImage image = QImage(bgra, width, height, static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32).copy();
    if (image.isNull()) return;
    VisibleCursor() = QCursor(QPixmap::fromImage(image), hot_x, hot_y);
    ApplyToWindows();
    made = true;
  });
  return made;
}

bool CursorHiddenOverWindows() { return g_cursor_hidden.load(std::memory_order_relaxed); }

void QtSetCursorVisible(void*, bool visible) {
  g_cursor_hidden.store(!visible, std::memory_order_relaxed);
  RunOnGuiThreadF([&] { ApplyToWindows(); });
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
    *y = p.y() - w->ClientTop();
    found = true;
  });
  return found;
}
