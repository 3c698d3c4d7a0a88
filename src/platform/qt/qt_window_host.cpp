// The game windows' life and placement, run on the GUI thread whoever asks.
#include <xcb/xcb.h>
#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <climits>

#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"
#include "platform/qt/qt_game_window.h"
#include "platform/qt/qt_plain_text.h"
#include "platform/window_host.h"

// Fills the window backend table with functions that look up a slot by index and act on its
// widget. The widget pointer belongs to the GUI thread, so most calls go there through WithWidget
// and give a default result when the slot is empty. The slot's lock guards the picture, the view,
// the pending update and the exists flag, while the active flag is atomic; QtExists and QtActive
// therefore answer on the calling thread. QtCreate fills a slot and QtDestroy empties it for
// reuse.
QtWindowSlot QtWindowSlots[kHostWindowCount];

namespace {

// An empty title becomes one blank, because Qt may put the program's name in place of an empty
// one. The system menu item's label goes through here too.
QString TitleText(const char* sjis) {
  const QString text = QStringFromSjis(sjis);
  return text.isEmpty() ? QStringLiteral(" ") : LiteralWindowTitle(text);
}

bool ValidIndex(int32_t index) { return index >= 0 && index < kHostWindowCount; }

// The widget of window `index` (GUI thread), null when there is none.
GameWindow* Widget(int32_t index) { return ValidIndex(index) ? QtWindowSlots[index].widget : nullptr; }

// Runs f with the window's widget on the GUI thread; nothing when there is no such window.
template <class F>
void WithWidget(int32_t index, F&& f) {
  // Callers' lambdas write to locals by reference and the callers read them right afterwards, so
  // this relies on RunOnGuiThreadF returning only once f has run.
  RunOnGuiThreadF([&] {
    if (GameWindow* w = Widget(index)) f(w);
  });
}

// Returns 1 for a new window, 0 when the GUI is not running or the slot already has a widget. The
// index must be in range, as the slot is taken directly.
int QtCreate(void*, int32_t index, const HostWindowSpec* spec) {
  int result = 0;
  RunOnGuiThreadF([&] {
    QtWindowSlot& slot = QtWindowSlots[index];
    if (!GuiRunning() || slot.widget) return;
    // A QImage without width or height is null and could not be drawn on, so a client of 0 x 480
    // becomes 1 x 480.
    const int32_t w = std::max(spec->client_width, 1);
    const int32_t h = std::max(spec->client_height, 1);
    {
      // A reused slot starts with a black picture and no update left over from the window before
      // it.
      std::lock_guard<std::mutex> g(slot.lock);
      slot.surface = QImage(w, h, QImage::Format_RGB32);
      slot.surface.fill(Qt::black);
      slot.view = PresentViewRecord{};
      slot.pending_update = QRegion();
      slot.update_posted = false;
    }
    auto* widget = new GameWindow(index, spec->style);
    slot.widget = widget;
    widget->setWindowTitle(TitleText(spec->title));
    if (spec->system_menu_item_id != 0) {
      widget->SetSystemMenuItem(spec->system_menu_item_id, TitleText(spec->system_menu_item_label));
    }
    widget->SetClientSize(w, h);
    widget->move(spec->x, spec->y);
    {
      std::lock_guard<std::mutex> g(slot.lock);
      // Set last, so that QtExists says true only once the widget is titled, sized and placed.
      slot.exists = true;
    }
    result = 1;
  });
  return result;
}

void QtDestroy(void*, int32_t index) {
  RunOnGuiThreadF([&] {
    QtWindowSlot& slot = QtWindowSlots[index];
    GameWindow* w = slot.widget;
    if (!w) return;
    // Cleared first: the widget lives on until its deferred deletion, but later calls must no
    // longer find it.
    slot.widget = nullptr;
    // QtActive reads this flag without looking for a widget, so it must not stay true for a window
    // that is gone.
    slot.active.store(false);
    {
      std::lock_guard<std::mutex> g(slot.lock);
      slot.exists = false;
      slot.surface = QImage();
      slot.view = PresentViewRecord{};
      slot.pending_update = QRegion();
      slot.update_posted = false;
    }
    w->hide();
    // The widget may be inside one of its own event handlers: it goes at the next pump.
    w->deleteLater();
  });
}

bool QtExists(void*, int32_t index) {
  QtWindowSlot& slot = QtWindowSlots[index];
  std::lock_guard<std::mutex> g(slot.lock);
  return slot.exists;
}

// The handle is the widget's own address, null without a window; it goes stale once the window is
// destroyed.
void* QtHandle(void*, int32_t index) {
  void* handle = nullptr;
  WithWidget(index, [&](GameWindow* w) { handle = w; });
  return handle;
}

uint64_t QtNativeId(void*, int32_t index) {
  uint64_t id = 0;
  // Asking a widget for its winId makes Qt create the native window if there is none yet.
  WithWidget(index, [&](GameWindow* w) { id = static_cast<uint64_t>(w->winId()); });
  return id;
}

void QtSetTitle(void*, int32_t index, const char* title) {
  WithWidget(index, [&](GameWindow* w) { w->setWindowTitle(TitleText(title)); });
}

void QtSetStyle(void*, int32_t index, uint32_t style) {
  WithWidget(index, [&](GameWindow* w) { w->ApplyStyle(style); });
}

void QtShow(void*, int32_t index, bool shown) {
  WithWidget(index, [&](GameWindow* w) { w->setVisible(shown); });
}

bool QtShown(void*, int32_t index) {
  bool shown = false;
  WithWidget(index, [&](GameWindow* w) { shown = w->isVisible(); });
  return shown;
}

void QtActivate(void*, int32_t index) {
  WithWidget(index, [&](GameWindow* w) {
    // Raising only changes the stacking; the keyboard focus is a separate request, which the
    // window manager may refuse.
    w->raise();
    w->activateWindow();
  });
}

bool QtActive(void*, int32_t index) { return QtWindowSlots[index].active.load(); }

// Gives the outer frame first, then the client area's screen position and size. Without a window
// it returns false and leaves `out` untouched.
bool QtGetGeometry(void*, int32_t index, HostWindowGeometry* out) {
  bool found = false;
  WithWidget(index, [&](GameWindow* w) {
    const QRect frame = w->frameGeometry();
    // The client begins below the menu bar. With a ClientTop of 24 and the widget's corner at
    // (100, 80) on the screen, the origin is (100, 104).
    const QPoint origin = w->mapToGlobal(QPoint(0, w->ClientTop()));
    const QSize client = w->ClientSize();
    *out = {frame.x(),  frame.y(),  frame.width(),  frame.height(),
            origin.x(), origin.y(), client.width(), client.height()};
    found = true;
  });
  return found;
}

void QtMove(void*, int32_t index, int32_t x, int32_t y) {
  // Qt's move places the frame's corner, so x and y correspond to the frame position of
  // QtGetGeometry, not to its client origin.
  WithWidget(index, [&](GameWindow* w) { w->move(x, y); });
}

void QtResize(void*, int32_t index, int32_t client_width, int32_t client_height) {
  WithWidget(index, [&](GameWindow* w) { w->SetClientSize(client_width, client_height); });
}

void QtSetSizeLimits(void*, int32_t index, int32_t min_width, int32_t min_height, int32_t max_width,
                     int32_t max_height) {
  WithWidget(index, [&](GameWindow* w) { w->SetSizeLimits(min_width, min_height, max_width, max_height); });
}

HostWindowState QtGetState(void*, int32_t index) {
  HostWindowState state = HostWindowState::kNormal;
  WithWidget(index, [&](GameWindow* w) {
    const Qt::WindowStates ws = w->windowState();
    // Qt's states are bits that can be set together: a maximized window that was minimized has
    // both and counts as minimized, so this test comes first.
    if (ws & Qt::WindowMinimized) {
      state = HostWindowState::kMinimized;
    } else if (ws & Qt::WindowFullScreen) {
      state = HostWindowState::kFullScreen;
    } else if (ws & Qt::WindowMaximized) {
      state = HostWindowState::kMaximized;
    }
  });
  return state;
}

void QtSetState(void*, int32_t index, HostWindowState state) {
  WithWidget(index, [&](GameWindow* w) {
    Qt::WindowStates ws = Qt::WindowNoState;
    switch (state) {
      case HostWindowState::kNormal: break;
      // Minimizing keeps the other bits, so that a maximized window can come back maximized. The
      // other cases replace the whole set, which also ends a minimized state.
      case HostWindowState::kMinimized: ws = w->windowState() | Qt::WindowMinimized; break;
      case HostWindowState::kMaximized: ws = Qt::WindowMaximized; break;
      case HostWindowState::kFullScreen: ws = Qt::WindowFullScreen; break;
    }
    w->SetStatesQuietly(ws);
  });
}

bool QtStartDrag(void*, int32_t index) {
  bool started = false;
  WithWidget(index, [&](GameWindow* w) {
    // There is no window handle before the native window exists; the result is then false, as it
    // is where the platform cannot start a move.
    if (QWindow* win = w->windowHandle()) started = win->startSystemMove();
  });
  return started;
}

// X has no flash count: the window asks for attention for as long as the flashes would take.
void QtFlash(void*, int32_t index, int32_t count, int32_t interval_ms) {
  // An interval of 0 means half the cursor's blink cycle: with a cycle of 1000 ms, 3 flashes take
  // 3 * 500 = 1500 ms. The lower bound of 1 serves desktops where blinking is off and the cycle is
  // 0.
  if (interval_ms == 0) interval_ms = std::max(QGuiApplication::styleHints()->cursorFlashTime() / 2, 1);
  // Multiplied in 64 bits, since 100000 flashes of 50000 ms would overflow an int; the result is
  // capped at what alert takes.
  const int64_t duration = std::min<int64_t>(int64_t{count} * interval_ms, INT32_MAX);
  WithWidget(index, [&](GameWindow* w) { QApplication::alert(w, static_cast<int>(duration)); });
}

// Just below the main window: an X11 restack with the main window as sibling (nothing elsewhere).
void RestackBelowMain(GameWindow* w) {
  GameWindow* main = Widget(0);
  // Null when Qt does not run on X11, and the order then stays as it is.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!main || main == w || !x11 || !x11->connection()) return;
  // xcb reads the values in the order of their mask bits, so the sibling must come before the
  // stack mode.
  const uint32_t values[] = {static_cast<uint32_t>(main->winId()), XCB_STACK_MODE_BELOW};
  xcb_configure_window(x11->connection(), static_cast<xcb_window_t>(w->winId()),
                       XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
  // xcb only buffers the request; the flush sends it now.
  xcb_flush(x11->connection());
}

void QtStack(void*, int32_t index, HostStacking order) {
  WithWidget(index, [&](GameWindow* w) {
    switch (order) {
      case HostStacking::kTop: w->raise(); break;
      case HostStacking::kBottom: w->lower(); break;
      case HostStacking::kBehindMain: RestackBelowMain(w); break;
      case HostStacking::kTopmost:
      case HostStacking::kNotTopmost: {
        // Topmost is a lasting style bit, unlike the one-time raise and lower above. Starting from
        // the present style keeps the other bits.
        const uint32_t style =
            order == HostStacking::kTopmost ? w->Style() | kHostStyleTopmost : w->Style() & ~kHostStyleTopmost;
        w->ApplyStyle(style);
        if (order == HostStacking::kTopmost) w->raise();
        break;
      }
    }
  });
}

// A result of 0 can also mean that there is no such window.
uint32_t QtStyle(void*, int32_t index) {
  uint32_t style = 0;
  WithWidget(index, [&](GameWindow* w) { style = w->Style(); });
  return style;
}

void QtPostSystemCommand(void*, int32_t index, uint32_t command) {
  WithWidget(index, [&](GameWindow* w) { w->PostSystemCommand(command); });
}

// Designated initializers must follow the order in which the struct declares its fields. The shape
// and tray entries are defined in neighbouring files.
const WindowHostBackend kQtWindows = {
    .create = QtCreate,
    .destroy = QtDestroy,
    .exists = QtExists,
    .handle = QtHandle,
    .native_id = QtNativeId,
    .set_title = QtSetTitle,
    .set_style = QtSetStyle,
    .show = QtShow,
    .shown = QtShown,
    .activate = QtActivate,
    .active = QtActive,
    .get_geometry = QtGetGeometry,
    .move = QtMove,
    .resize = QtResize,
    .set_size_limits = QtSetSizeLimits,
    .get_state = QtGetState,
    .set_state = QtSetState,
    .start_drag = QtStartDrag,
    .flash = QtFlash,
    .set_shape = QtSetShape,
    .clear_shape = QtClearShape,
    .set_cursor_visible = QtSetCursorVisible,
    .cursor_visible = QtCursorVisible,
    .cursor_pos = QtCursorPos,
    .set_cursor_pos = QtSetCursorPos,
    .screen_to_client = QtScreenToClient,
    .keyboard_state = QtKeyboardState,
    .clear_keyboard_state = QtClearKeyboardState,
    .set_menu_bar = QtSetMenuBar,
    .popup_menu = QtPopupMenu,
    .stack = QtStack,
    .style = QtStyle,
    .post_system_command = QtPostSystemCommand,
    .set_cursor_shape = QtSetCursorShape,
    .set_cursor_image = QtSetCursorImage,
    .tray_set = QtTraySet,
    .tray_remove = QtTrayRemove,
    .ctx = nullptr,
};

}  // namespace

// The table is static, so the pointer holds for the whole run and the caller must not free it.
const WindowHostBackend* GuiWindowHostBackend() { return &kQtWindows; }
