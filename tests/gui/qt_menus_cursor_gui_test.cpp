// Menus, stacking and cursors of the game windows on a real X display (run under Xvfb): a menu bar
// above an unchanged client area whose items report menu commands, popups answered and dismissed,
// a window restacked just below the main window, and a cursor picture read back from the X server.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "gui/gui_test_events.h"
#include "platform/gui_pump.h"
#include "platform/window_host.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#undef KeyPress

namespace {

using gui_test::g_events;
using gui_test::kSink;
using gui_test::PumpUntil;

// A submenu of -1 opens nothing; any other value is an index into the menus of the set the item
// belongs to.
HostMenuItem Item(const char* text, uint32_t id, int32_t submenu = -1) {
  HostMenuItem i;
  i.text = text;
  i.id = id;
  i.submenu = submenu;
  return i;
}

// Bar: "File" opening Open (11), a separator and Quit (13).
HostMenuSet FileMenu() {
  HostMenuSet set;
  HostMenuItem sep;
  sep.separator = true;
  sep.enabled = false;
  // The first list is the bar and the second is what "File" opens, because its submenu value of 1
  // is the index of that list. The popup test shows the second list by the same index.
  set.menus = {{Item("File", 0, 1)}, {Item("Open", 11), sep, Item("Quit", 13)}};
  return set;
}

// Searches every menu below `root`, nested ones too, for the id kept in the action's data.
// Separators and submenu titles are passed over because they are not choices; an action without
// data would read as id 0. Gives nullptr when no action has the id.
QAction* FindAction(QWidget* root, uint32_t id) {
  for (QMenu* m : root->findChildren<QMenu*>()) {
    for (QAction* a : m->actions()) {
      if (!a->isSeparator() && !a->menu() && a->data().toUInt() == id) return a;
    }
  }
  return nullptr;
}

// Each test gets a fresh window 0 with a client area of 160x120, already active, and an empty
// event list. Qt itself is started once for the whole suite.
class QtMenusOnDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ASSERT_TRUE(GuiStart("qt_menus_cursor_gui_test"));
    ASSERT_FALSE(GuiHeadless());
  }
  void SetUp() override {
    // Skipping here ends the setup before any window is made, yet googletest still calls TearDown.
    if (!std::getenv("DISPLAY")) GTEST_SKIP();
    g_events.clear();
    SetHostEventSink(&kSink);
    const HostWindowSpec spec = {"menus", 160, 120, 100, 80, kHostStyleFrame, 0, nullptr};
    ASSERT_EQ(HostWindowCreate(0, &spec), 1);
    HostWindowShow(0, true);
    HostWindowActivate(0);
    // The X server grants activation later, so the test body must not start until it has arrived.
    ASSERT_TRUE(PumpUntil([] { return HostWindowActive(0); }));
  }
  void TearDown() override {
    // Goes over all window ids, since a test may have made more than window 0. The sink stays set
    // until the windows are destroyed and the loop has run once, so late events still have a
    // receiver.
    for (int i = 0; i < kHostWindowCount; ++i) HostWindowDestroy(i);
    GuiPumpOnce();
    SetHostEventSink(nullptr);
  }
};

TEST_F(QtMenusOnDisplay, MenuBarKeepsTheClientAreaAndReportsItsItems) {
  const HostMenuSet set = FileMenu();
  HostWindowSetMenuBar(0, &set, 0);
  auto* w = static_cast<QWidget*>(HostWindowHandle(0));
  QMenuBar* bar = w->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  HostWindowGeometry g{};
  // The window must grow by the height of the bar, leaving the client area at 120. Reading the
  // geometry inside the wait makes `g` belong to the same moment as the height.
  ASSERT_TRUE(PumpUntil([&] { return HostWindowGetGeometry(0, &g) && w->height() == 120 + bar->height(); }));
  EXPECT_EQ(g.client_width, 160);
  EXPECT_EQ(g.client_height, 120);
  EXPECT_GT(bar->height(), 0);

  // A client point maps below the bar.
  int32_t x = g.client_x + 5, y = g.client_y + 7;
  // Converts in place. If the bar were counted as client area, y would come out as 7 plus the
  // bar's height.
  ASSERT_TRUE(HostScreenToClient(0, &x, &y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 7);

  QAction* quit = FindAction(w, 13);
  ASSERT_NE(quit, nullptr);
  // Triggering the action runs its handlers before returning, so the event is looked for without
  // pumping.
  quit->trigger();
  bool seen = false;
  for (const HostEvent& e : g_events) seen = seen || (e.kind == HostEventKind::kMenuCommand && e.code == 13);
  EXPECT_TRUE(seen);

  HostWindowSetMenuBar(0, nullptr, 0);
  ASSERT_TRUE(PumpUntil([&] { return w->height() == 120; }));
  ASSERT_TRUE(HostWindowGetGeometry(0, &g));
  EXPECT_EQ(g.client_height, 120);
}

TEST_F(QtMenusOnDisplay, PopupIsAnsweredOrDismissed) {
  const HostMenuSet set = FileMenu();
  struct Case {
    bool choose;
    uint32_t answer;
  };
  auto* owner = static_cast<QWidget*>(HostWindowHandle(0));
  for (const Case c : {Case{true, 11}, Case{false, 0}}) {
    SCOPED_TRACE(c.answer);
    bool owned = false;
    // HostPopupMenu returns only with the answer, so the reply has to be scheduled beforehand and
    // runs while the popup is open.
    QTimer::singleShot(300, [c, owner, &owned] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      owned = menu->windowHandle() && menu->windowHandle()->transientParent() == owner->windowHandle();
      if (c.choose) {
        for (QAction* a : menu->actions()) {
          // Return chooses the highlighted entry, so Open is made active first and gives 11.
          // Escape closes the menu without a choice and gives 0.
          if (a->data().toUInt() == 11) menu->setActiveAction(a);
        }
      }
      QKeyEvent key(QEvent::KeyPress, c.choose ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(menu, &key);
    });
    EXPECT_EQ(HostPopupMenu(0, &set, 1, 150, 120), c.answer);
    EXPECT_TRUE(owned);  // the main window owns the popup
  }
}

QSystemTrayIcon* TrayIcon() { return qApp->findChild<QSystemTrayIcon*>(); }

TEST_F(QtMenusOnDisplay, TrayIconIsChangedInPlaceRemovedAndItsClicksArriveAsEvents) {
  // Four bytes a pixel in the order blue, green, red, alpha. Setting only bytes 2 and 3 gives
  // opaque red, which the check at (8, 8) expects.
  std::vector<uint8_t> red(kTrayIconSide * kTrayIconSide * 4);
  for (size_t i = 0; i < red.size(); i += 4) {
    red[i + 2] = 0xFF;
    red[i + 3] = 0xFF;
  }
  HostTraySet(nullptr, "first");
  QSystemTrayIcon* tray = TrayIcon();
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->toolTip(), QString("first"));
  EXPECT_FALSE(tray->icon().isNull());  // the program's own icon
  HostTraySet(red.data(), "second");
  EXPECT_EQ(TrayIcon(), tray);  // the same icon, changed
  EXPECT_EQ(qApp->findChildren<QSystemTrayIcon*>().size(), 1);
  EXPECT_EQ(tray->toolTip(), QString("second"));
  const QImage shown = tray->icon().pixmap(kTrayIconSide, kTrayIconSide).toImage();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.pixel(8, 8), qRgb(0xFF, 0, 0));

  struct Click {
    QSystemTrayIcon::ActivationReason reason;
    uint32_t code;  // 0: no event
  };
  for (const Click c :
       {Click{QSystemTrayIcon::Context, kTrayClickRightUp}, Click{QSystemTrayIcon::DoubleClick, kTrayClickLeftDouble},
        Click{QSystemTrayIcon::Trigger, kTrayClickLeftDown}, Click{QSystemTrayIcon::MiddleClick, 0}}) {
    g_events.clear();
    // Emitting the signal directly stands in for a real click, so no desktop tray has to be
    // present.
    emit tray->activated(c.reason);
    uint32_t seen = 0;
    for (const HostEvent& e : g_events) {
      if (e.kind == HostEventKind::kTrayClick) seen = e.code;
    }
    EXPECT_EQ(seen, c.code);
  }

  HostTrayRemove();
  // The icon is still read after its removal, so the object must outlive that call.
  EXPECT_FALSE(tray->isVisible());
}

// Window ids bottom to top, as the X server stacks the root's children.
std::vector<Window> Stacking(Display* d) {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  std::vector<Window> out;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    out.assign(children, children + count);
    XFree(children);
  }
  return out;
}

// Gives -1 for a window that is not a direct child of the root, which is why the waits below also
// test for >= 0.
int Place(const std::vector<Window>& order, uint64_t id) {
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] == id) return static_cast<int>(i);
  }
  return -1;
}

TEST_F(QtMenusOnDisplay, RestackingBelowTheMainWindowAndBackOnTop) {
  const HostWindowSpec spec = {"second", 80, 60, 120, 100, kHostStyleFrame, 0, nullptr};
  ASSERT_EQ(HostWindowCreate(1, &spec), 1);
  HostWindowShow(1, true);
  HostWindowStack(1, HostStacking::kTop);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const uint64_t main_id = HostWindowNativeId(0), second_id = HostWindowNativeId(1);
  // The second window has to be seen above the main one first, for instance at places 1 and 0;
  // otherwise the later wait could pass without any restacking.
  ASSERT_TRUE(PumpUntil([&] {
    XSync(d, False);
    const std::vector<Window> order = Stacking(d);
    return Place(order, second_id) > Place(order, main_id) && Place(order, main_id) >= 0;
  }));
  HostWindowStack(1, HostStacking::kBehindMain);
  EXPECT_TRUE(PumpUntil([&] {
    XSync(d, False);
    const std::vector<Window> order = Stacking(d);
    return Place(order, second_id) >= 0 && Place(order, second_id) < Place(order, main_id);
  }));
  XCloseDisplay(d);
}

TEST_F(QtMenusOnDisplay, CursorPictureReadsBackFromTheServer) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(d, &event_base, &error_base)) {
    XCloseDisplay(d);
    GTEST_SKIP() << "no XFixes";
  }
  std::vector<uint8_t> bgra(8 * 6 * 4);
  for (size_t i = 0; i < bgra.size(); i += 4) {
    bgra[i] = 0x10;
    bgra[i + 1] = 0x20;
    bgra[i + 2] = 0xC0;
    bgra[i + 3] = 0xFF;
  }
  ASSERT_TRUE(HostSetCursorImage(bgra.data(), 8, 6, 3, 4));
  HostWindowGeometry g{};
  ASSERT_TRUE(HostWindowGetGeometry(0, &g));
  // The server reports the cursor it is showing now, so the pointer must be over window 0 for its
  // picture to be read back.
  HostSetCursorPos(g.client_x + 40, g.client_y + 40);
  XFixesCursorImage* image = nullptr;
  EXPECT_TRUE(PumpUntil([&] {
    // Each try frees the picture of the one before; the last is kept for the checks and freed
    // after them.
    if (image) XFree(image);
    image = XFixesGetCursorImage(d);
    return image && image->width == 8 && image->height == 6;
  }));
  if (image) {
    EXPECT_EQ(image->xhot, 3);
    EXPECT_EQ(image->yhot, 4);
    // Pixels come as unsigned long, which may be 64 bits wide, so only the low 32 are compared.
    // The bytes 10 20 C0 FF read as alpha, red, green, blue give 0xFFC02010.
    EXPECT_EQ(image->pixels[0] & 0xFFFFFFFFul, 0xFFC02010ul);
    XFree(image);
  }
  HostSetCursorShape(HostCursorShape::kArrow);
  XCloseDisplay(d);
}

}  // namespace
