// The menu bar in full screen: the switches move the menu-bar set from the main window onto the bar
// window and back, a bar built while full screen goes there too, the frame step shows the bar while the
// cursor is over the top rows, and a choice on it reaches the scripts like one on the main window's bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/event_pump.h"
#include "platform/fake/fake_menu_bar_window.h"
#include "platform/fake/fake_notice.h"
#include "shell/full_screen.h"
#include "shell/full_screen_menu_bar.h"
#include "shell/menu_commands.h"
#include "shell/shell_command_fixture.h"
#include "shell/shell_hooks_install.h"

namespace {

class FullScreenMenuBarTest : public ShellCommandTest {
 public:
  void SetUp() override {
    ShellCommandTest::SetUp();
    InstallFakeMenuBarWindow();
    ResetFullScreenMenuBar();
    InstallShellHooks();
    DisplayGeometry.colour_depth = DisplayGeometry.fullscreen_depth = 32;
    CreateMenuBarWindow();
    MenuBarShown = 0;
  }
  void TearDown() override {
    if (WindowSizeState.fullscreen.load()) SetFullScreen(false);
    ResetFullScreen();
    ResetFullScreenMenuBar();
    ResetWindowSizeState();
    RemoveFakeMenuBarWindow();
    ShellCommandTest::TearDown();
  }
  // A file menu under M0 (Open 11, a separator, Quit 13), given to the main window; then `more`.
  int32_t RunWithFileMenu(const std::function<void(kxw::ScriptWriter&)>& more) {
    return Run([&](kxw::ScriptWriter& s) {
      auto item = [&](const char* path, const char* text, int64_t order, int64_t id) {
        std::vector<kxw::ArgSpec> args = {StrArg(kMenuPath, path), StrArg(kMenuText, text), IntArg(kMenuOrder, order)};
        if (id) args.push_back(IntArg(kMenuId, id));
        s.Cmd(cmd::kMenuItemSet, std::move(args));
      };
      item("file/", "File", 1, 0);
      item("file/open", "Open", 1, 11);
      item("file/sep", "", 2, 0);
      item("file/quit", "Quit", 3, 13);
      more(s);
    });
  }
  static FakeMenuBar Bar() { return TheFakeMenuBarWindow.Now(); }
  static std::vector<std::string> BarTexts(const HostMenuSet& set, int32_t root) {
    std::vector<std::string> out;
    for (const HostMenuItem& i : set.menus.at(size_t(root))) out.push_back(i.separator ? "-" : i.text);
    return out;
  }
  // The frame step's look at the cursor, with the cursor at logical and real row `y`.
  static void CursorAtRow(int32_t y) {
    MainWindowRecord()->cursor_y.store(y);
    {
      std::lock_guard<std::mutex> g(TheFakeWindowHost.lock);
      TheFakeWindowHost.cursor_x = 100;
      TheFakeWindowHost.cursor_y = y;
    }
    FullscreenMenuBarAutoShow();
  }
};

const std::vector<std::string> kFileItems = {"Open", "-", "Quit"};

TEST_F(FullScreenMenuBarTest, TheBarWindowIsMadeHiddenAndEmptyAsWideAsTheGame) {
  const FakeMenuBar bar = Bar();
  EXPECT_TRUE(bar.exists);
  EXPECT_FALSE(bar.shown);
  EXPECT_FALSE(bar.has_menu);
  EXPECT_EQ(bar.width, kMainWidth);
}

TEST_F(FullScreenMenuBarTest, TheSwitchesMoveTheBarOntoTheBarWindowAndBack) {
  ASSERT_EQ(RunWithFileMenu([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {StrArg(kWinMenuBar, "file/")});
              s.Cmd(cmd::kWindow, {IntArg(kWinFullScreen, 1)});
            }),
            0);
  ASSERT_EQ(WindowSizeState.fullscreen.load(), 1);
  EXPECT_FALSE(TheFakeWindowHost.Window(0).has_menu_bar);
  FakeMenuBar bar = Bar();
  ASSERT_TRUE(bar.has_menu);
  EXPECT_EQ(BarTexts(bar.menu, bar.menu_root), kFileItems);
  EXPECT_FALSE(bar.shown);  // until the cursor comes near the top

  // Leaving: the menu is on the window again (the full-screen flag is still set while it is rebuilt),
  // and the bar window holds nothing.
  ASSERT_EQ(SetFullScreen(false), 1);
  const FakeWindow w = TheFakeWindowHost.Window(0);
  ASSERT_TRUE(w.has_menu_bar);
  EXPECT_EQ(BarTexts(w.menu_bar, w.menu_bar_root), kFileItems);
  EXPECT_FALSE(Bar().has_menu);
  EXPECT_FALSE(MenuBarOnFullScreenWindow());

  // A bar given while windowed stays on the window.
  HostWindowSetMenuBar(0, nullptr, 0);
  ASSERT_EQ(BuildMenuBar("M0/file", MainWindowRecord()), 0);
  EXPECT_TRUE(TheFakeWindowHost.Window(0).has_menu_bar);
  EXPECT_FALSE(Bar().has_menu);
}

TEST_F(FullScreenMenuBarTest, ABarGivenOrTakenInFullScreenChangesTheBarWindow) {
  ASSERT_EQ(RunWithFileMenu([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {IntArg(kWinFullScreen, 1)});
              s.Cmd(cmd::kWindow, {StrArg(kWinMenuBar, "file/")});
            }),
            0);
  EXPECT_FALSE(TheFakeWindowHost.Window(0).has_menu_bar);
  EXPECT_TRUE(Bar().has_menu);
  ASSERT_EQ(BuildMenuBar("", MainWindowRecord()), 0);
  EXPECT_FALSE(Bar().has_menu);
  EXPECT_FALSE(TheFakeWindowHost.Window(0).has_menu_bar);
}

TEST_F(FullScreenMenuBarTest, TheCursorNearTheTopShowsTheBarOverTheFullScreenWindow) {
  ASSERT_EQ(RunWithFileMenu([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {StrArg(kWinMenuBar, "file/")});
              s.Cmd(cmd::kWindow, {IntArg(kWinFullScreen, 1)});
            }),
            0);
  PumpEvents();
  CursorAtRow(40);
  EXPECT_FALSE(Bar().shown);
  EXPECT_EQ(MenuBarShown, 0);

  CursorAtRow(18);  // the fake bar is 19 rows high
  FakeMenuBar bar = Bar();
  ASSERT_TRUE(bar.shown);
  EXPECT_EQ(MenuBarShown, 1);
  const FakeWindow w = TheFakeWindowHost.Window(0);
  EXPECT_EQ(bar.x, w.geometry.client_x);
  EXPECT_EQ(bar.y, w.geometry.client_y);
  EXPECT_EQ(bar.width, 1920);

  // A choice on the bar is the main window's menu command.
  ASSERT_TRUE(FakeMenuBarWindowChoose(13));
  PumpEvents();
  EXPECT_EQ(MenuCommand.load(), 13);

  CgRecordOf(MainWindowRecord()->root_cg)->needs_redraw = 0;
  CursorAtRow(19);
  EXPECT_FALSE(Bar().shown);
  EXPECT_EQ(MenuBarShown, 0);
  EXPECT_EQ(CgRecordOf(MainWindowRecord()->root_cg)->needs_redraw, 1);  // where the bar lay is drawn again

  // Shown again, then hidden by the frame step once the window is back from full screen.
  CursorAtRow(0);
  ASSERT_TRUE(Bar().shown);
  ASSERT_EQ(SetFullScreen(false), 1);
  FullscreenMenuBarAutoShow();
  EXPECT_FALSE(Bar().shown);
  EXPECT_EQ(MenuBarShown, 0);
}

TEST_F(FullScreenMenuBarTest, WithoutAMenuBarTheTopRowsShowNothing) {
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) { s.Cmd(cmd::kWindow, {IntArg(kWinFullScreen, 1)}); }), 0);
  CursorAtRow(0);
  EXPECT_FALSE(Bar().shown);
  EXPECT_EQ(MenuBarShown, 0);
}

TEST_F(FullScreenMenuBarTest, WithoutABarWindowFullScreenWorksAndNoBarShows) {
  // The window system refused the bar window: the bar has no place in full screen and never shows.
  RemoveFakeMenuBarWindow();
  InstallFakeMenuBarWindow();
  {
    std::lock_guard<std::mutex> g(TheFakeMenuBarWindow.lock);
    TheFakeMenuBarWindow.bar.create_fails = true;
  }
  CreateMenuBarWindow();
  ASSERT_EQ(RunWithFileMenu([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {StrArg(kWinMenuBar, "file/")});
              s.Cmd(cmd::kWindow, {IntArg(kWinFullScreen, 1)});
            }),
            0);
  EXPECT_EQ(WindowSizeState.fullscreen.load(), 1);
  EXPECT_FALSE(Bar().exists);
  CursorAtRow(0);
  EXPECT_EQ(MenuBarShown, 0);
}

// The window command's full-screen keyword, with the display applying or refusing the mode: the
// picture is drawn again only when the state changed, and the menu stays where the window ended.
void CheckFullScreenKeyword(FullScreenMenuBarTest* t, bool refuse) {
  {
    std::lock_guard<std::mutex> g(TheFakeDisplay.lock);
    TheFakeDisplay.modes = {{1920, 1080, 32}};
    TheFakeDisplay.refuse_changes = refuse;
  }
  CgRecordOf(MainWindowRecord()->root_cg)->needs_redraw = 0;
  EXPECT_EQ(t->RunWithFileMenu([](kxw::ScriptWriter& s) {
    s.Cmd(cmd::kWindow, {StrArg(kWinMenuBar, "file/")});
    s.Cmd(cmd::kWindow, {IntArg(kWinFullScreen, 1)});
  }),
            refuse ? 105210 : 0);
  EXPECT_EQ(WindowSizeState.fullscreen.load(), refuse ? 0 : 1);
  EXPECT_EQ(CgRecordOf(MainWindowRecord()->root_cg)->needs_redraw, refuse ? 0 : 1);
  EXPECT_EQ(TheFakeWindowHost.Window(0).has_menu_bar, refuse);
  EXPECT_EQ(TheFakeMenuBarWindow.Now().has_menu, !refuse);
}

TEST_F(FullScreenMenuBarTest, AnAppliedFullScreenRequestDrawsThePictureAgain) { CheckFullScreenKeyword(this, false); }

TEST_F(FullScreenMenuBarTest, ARefusedFullScreenRequestChangesNothingForTheScript) {
  CheckFullScreenKeyword(this, true);
}

}  // namespace
