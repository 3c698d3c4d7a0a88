// The full-screen menu-bar window on a real X display (run under Xvfb): a frameless window owned by the
// main window that shows the bar's menus where it is placed, reports choices as the main window's menu
// commands, refuses to be closed, hides, and goes with the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "gui/gui_test_events.h"
#include "platform/gui_pump.h"
#include "platform/menu_bar_window.h"
#include "platform/window_host.h"

namespace {

using gui_test::g_events;
using gui_test::kSink;
using gui_test::PumpUntil;

HostMenuSet FileMenu() {
  HostMenuItem file, open, quit;
  file.text = "File";
  file.submenu = 1;
  open.text = "Open";
  open.id = 11;
  quit.text = "Quit";
  quit.id = 13;
  HostMenuSet set;
  set.menus = {{file}, {open, quit}};
  return set;
}

QWidget* BarWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowTitle() == QStringLiteral("kxMncl")) return w;
  }
  return nullptr;
}

QAction* FindAction(QWidget* root, uint32_t id) {
  for (QMenu* m : root->findChildren<QMenu*>()) {
    for (QAction* a : m->actions()) {
      if (!a->menu() && a->data().toUInt() == id) return a;
    }
  }
  return nullptr;
}

class MenuBarWindowOnDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ASSERT_TRUE(GuiStart("qt_menu_bar_window_gui_test"));
    ASSERT_FALSE(GuiHeadless());
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP();
    g_events.clear();
    SetHostEventSink(&kSink);
    const HostWindowSpec spec = {"main", 320, 240, 50, 60, kHostStyleFrame, 0, nullptr};
    ASSERT_EQ(HostWindowCreate(0, &spec), 1);
    HostWindowShow(0, true);
    ASSERT_TRUE(HostMenuBarWindowCreate(320));
  }
  void TearDown() override {
    HostMenuBarWindowDestroy();
    for (int i = 0; i < kHostWindowCount; ++i) HostWindowDestroy(i);
    GuiPumpOnce();
    SetHostEventSink(nullptr);
  }
};

TEST_F(MenuBarWindowOnDisplay, ShowsTheMenusWherePlacedAndReportsChoicesForTheMainWindow) {
  QWidget* bar_window = BarWindow();
  ASSERT_NE(bar_window, nullptr);
  EXPECT_FALSE(bar_window->isVisible());  // hidden until shown
  const int32_t height = HostMenuBarWindowHeight();
  EXPECT_GT(height, 0);

  const HostMenuSet set = FileMenu();
  HostMenuBarWindowSetMenu(&set, 0);
  HostMenuBarWindowPlace(30, 40, 400);
  HostMenuBarWindowShow(true);
  ASSERT_TRUE(PumpUntil([&] { return bar_window->isVisible() && bar_window->geometry().width() == 400; }));
  EXPECT_EQ(bar_window->height(), height);
  EXPECT_EQ(bar_window->geometry().topLeft(), QPoint(30, 40));
  QMenuBar* bar = bar_window->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->width(), 400);

  QAction* quit = FindAction(bar_window, 13);
  ASSERT_NE(quit, nullptr);
  g_events.clear();
  quit->trigger();
  std::vector<HostEvent> commands;
  for (const HostEvent& e : g_events) {
    if (e.kind == HostEventKind::kMenuCommand) commands.push_back(e);
  }
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].window, 0);
  EXPECT_EQ(commands[0].code, 13u);

  // The user cannot close it; the engine hides it.
  EXPECT_FALSE(bar_window->close());
  EXPECT_TRUE(bar_window->isVisible());
  HostMenuBarWindowShow(false);
  ASSERT_TRUE(PumpUntil([&] { return !bar_window->isVisible(); }));

  // Menus taken away leave an empty bar window.
  HostMenuBarWindowSetMenu(nullptr, 0);
  EXPECT_EQ(FindAction(bar_window, 13), nullptr);
}

TEST_F(MenuBarWindowOnDisplay, GoesWithTheMainWindow) {
  ASSERT_TRUE(HostMenuBarWindowExists());
  HostWindowDestroy(0);
  GuiPumpOnce();
  EXPECT_FALSE(HostMenuBarWindowExists());
  EXPECT_EQ(BarWindow(), nullptr);
  // Calls on a bar window that is gone do nothing.
  const HostMenuSet set = FileMenu();
  HostMenuBarWindowSetMenu(&set, 0);
  HostMenuBarWindowShow(true);
  EXPECT_EQ(BarWindow(), nullptr);
}

}  // namespace
