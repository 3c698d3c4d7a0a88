// The frame-rate, input-switch, cursor, tray-icon and registry commands through scripts, against the
// fake windows, clock, notices and registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "graphics/letterbox.h"
#include "platform/text_sjis.h"
#include "shell/input_capture.h"
#include "shell/menu_sets.h"
#include "shell/message_pump.h"
#include "shell/shell_command_fixture.h"
#include "support/writer/registry_writer.h"

namespace {

// Each test writes a small script of host commands, runs it through the start-up path with Run,
// which gives an error number or 0, and then checks the engine's globals and what the fake host
// was told. Several commands only store a request, and a later step carries it out:
// UpdateInputState, ApplyCursorRequest, UpdateCursorAutoHide, ShowRequestedPopup or PumpMessages.
// Tests of such commands therefore call that step themselves between the script and the check, and
// some also check that nothing moved before it. The globals and fakes are shared, so a test first
// puts the ones it judges by into a known state.
class HostCommandsTest : public ShellCommandTest {
 protected:
  // Gives the plain notice boxes in the order they were shown, leaving out records of other kinds.
  // It takes the records out of the fake, so a second call sees only later ones.
  std::vector<std::string> Notices() {
    std::vector<std::string> out;
    for (const RecordedNotice& n : TheFakeNotices.Take()) {
      if (n.kind == RecordedNotice::kNotice) out.push_back(n.text);
    }
    return out;
  }
};

TEST_F(HostCommandsTest, FrameRateThirtyGivesThirtyThreeAndThirtyFourMsPeriodsAndANewSecond) {
  // Seven frames counted, the first five of them drawn. The rate command must close this running
  // second, so 7 and 5 move to the last-second fields and the new second starts from zero.
  for (int i = 0; i < 7; ++i) CountFrame(i < 5);
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) { s.Cmd(cmd::kFrameRate, {IntArg(kFpsRate, 30), IntArg(kFpsSkip, 0)}); }), 0);
  EXPECT_EQ(FrameClock.frames_per_second, 30);
  EXPECT_EQ(FrameClock.frame_skip, 0);
  EXPECT_EQ(FrameClock.last_second_frames, 7u);
  EXPECT_EQ(FrameClock.last_second_drawn, 5u);
  EXPECT_EQ(FrameClock.second_frames, 0u);
  EXPECT_EQ(FrameClock.second_start, TheFakeClock.now.load());

  // Pacing starts again from the present clock, so time spent in the script run does not shorten
  // the first wait.
  ResetPacingBaseTime();
  uint64_t total = 0;
  for (int i = 0; i < 30; ++i) {
    // The fake's slept time is a running total, so the difference around one wait is that frame's
    // period.
    const uint64_t before = TheFakeClock.slept.load();
    WaitFrameTiming();
    const uint64_t period = TheFakeClock.slept.load() - before;
    EXPECT_TRUE(period == 33 || period == 34) << period;
    total += period;
  }
  // 1000 / 30 is 33.33 ms, so the remainder has to carry over: twenty periods of 33 and ten of 34
  // make 1000. Dropping it would give 30 * 33 = 990.
  EXPECT_GE(total, 999u);
  EXPECT_LE(total, 1000u);
}

TEST_F(HostCommandsTest, FrameRateBelowOneCountsAsOne) {
  // From a script, a rate of 0 is reported as error 101010 and the rate is 60 afterwards. The
  // raise to 1 is seen only in the direct call below.
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) { s.Cmd(cmd::kFrameRate, {IntArg(kFpsRate, 0)}); }), 101010);
  EXPECT_EQ(FrameClock.frames_per_second, 60);
  SetFramesPerSecond(-5);
  EXPECT_EQ(FrameClock.frames_per_second, 1);
}

TEST_F(HostCommandsTest, MouseInputOffHidesTheCursorAtTheNextInputUpdate) {
  ASSERT_EQ(
      Run([](kxw::ScriptWriter& s) {
        // 0x100 is not zero as a whole number but its low byte is, so it must switch the keyboard
        // off.
        s.Cmd(cmd::kInputSwitches, {IntArg(kInputKeyboard, 0x100), IntArg(kInputJoystick, 1), IntArg(kInputMouse, 0)});
      }),
      0);
  EXPECT_EQ(KeyboardInputOn, 0);  // the low byte
  EXPECT_EQ(JoystickInputOn, 1);
  // The command stores only the switch; the cursor stays visible until the input update acts on
  // it.
  EXPECT_TRUE(TheFakeWindowHost.cursor_visible);
  UpdateInputState();
  EXPECT_FALSE(TheFakeWindowHost.cursor_visible);
  EXPECT_EQ(CursorShown.load(), 0);
}

TEST_F(HostCommandsTest, MouseInputOnAgainShowsTheCursor) {
  // The state that switching the mouse off leaves behind: the switch, the shown flag and the
  // host's cursor all agree on hidden.
  MouseInputOn = 0;
  CursorShown.store(0);
  HostSetCursorVisible(false);
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) { s.Cmd(cmd::kInputSwitches, {IntArg(kInputMouse, 1)}); }), 0);
  UpdateInputState();
  EXPECT_TRUE(TheFakeWindowHost.cursor_visible);
  EXPECT_EQ(CursorShown.load(), 1);
}

TEST_F(HostCommandsTest, CursorModesAndTheAutoHideDelay) {
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              // The show-on-move argument is cut to its low byte as well, so 0x100 is stored as 0.
              s.Cmd(cmd::kCursor, {IntArg(kCursorMode, 0), IntArg(kCursorDelay, 1000), IntArg(kCursorOnMove, 0x100)});
            }),
            0);
  EXPECT_EQ(CursorMode, 0);
  EXPECT_EQ(CursorAutoHide, 0);
  EXPECT_EQ(CursorAutoHideDelay, 1000u);
  EXPECT_EQ(MainWindowRecord()->show_on_move, 0);
  ApplyCursorRequest();
  EXPECT_FALSE(TheFakeWindowHost.cursor_visible);
  // Hidden for good: mouse movement does not bring it back.
  KeyStateTable.counter[kKeyMouseMoved] = 1;
  // Movement is allowed again by hand, so that the only thing left to keep the cursor hidden is
  // mode 0 and not the stored 0 of this flag.
  MainWindowRecord()->show_on_move = 1;
  UpdateCursorAutoHide(5000);
  EXPECT_FALSE(TheFakeWindowHost.cursor_visible);
}

TEST_F(HostCommandsTest, CursorAutoHideWaitsTheStoredDelay) {
  // Outside full screen the menu bar is hidden (a shown one keeps the cursor).
  MenuBarShown = 0;
  for (uint32_t delay : {1000u, kCursorHideDelayMs}) {
    SCOPED_TRACE(delay);
    // Both rounds start with a visible cursor and an unarmed timer; otherwise the second would
    // inherit the hidden cursor of the first. The delay is stored after the reset so that the
    // reset cannot replace it.
    ResetCursorState();
    HostSetCursorVisible(true);
    CursorAutoHideDelay = delay;
    MainWindowRecord()->autohide_armed.store(0);
    // A key press arms the timer at time 5000. The counter is cleared before the next call, so
    // that call sees time passing and no new press.
    KeyStateTable.counter[kKeyAny] = 1;
    UpdateCursorAutoHide(5000);
    KeyStateTable.counter[kKeyAny] = 0;
    UpdateCursorAutoHide(6001);
    // At 6001 the wait has lasted 1001 ms: past the delay of 1000, but still short of
    // kCursorHideDelayMs.
    EXPECT_EQ(TheFakeWindowHost.cursor_visible, delay != 1000u);
  }
}

TEST_F(HostCommandsTest, CursorModeTwoShowsAndKeepsShown) {
  CursorShown.store(0);
  HostSetCursorVisible(false);
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) { s.Cmd(cmd::kCursor, {IntArg(kCursorMode, 2)}); }), 0);
  ApplyCursorRequest();
  EXPECT_TRUE(TheFakeWindowHost.cursor_visible);
  // Modes 0 and 2 both leave auto-hide off; 0 fixes the cursor as hidden and 2 as shown.
  EXPECT_EQ(CursorAutoHide, 0);
  EXPECT_EQ(CursorMode, 2);
}

TEST_F(HostCommandsTest, CursorShapes) {
  struct Case {
    int64_t value;
    HostCursorShape shape;
  };
  // 99 matches no shape and falls back to the arrow, the same result as 0.
  const Case cases[] = {{11, HostCursorShape::kHand},
                        {99, HostCursorShape::kArrow},
                        {1, HostCursorShape::kIBeam},
                        {13, HostCursorShape::kHelp},
                        {0, HostCursorShape::kArrow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The framework has already run SetUp for the first case, so each round tears down first and
    // then sets up. The last round's set-up is matched by the framework's own TearDown.
    TearDown();
    SetUp();
    // No case expects the wait shape, so even an arrow result proves that the command set it.
    TheFakeWindowHost.cursor_shape = HostCursorShape::kWait;
    ASSERT_EQ(Run([&](kxw::ScriptWriter& s) { s.Cmd(cmd::kCursor, {IntArg(kCursorShape, c.value)}); }), 0);
    EXPECT_EQ(TheFakeWindowHost.cursor_shape, c.shape);
  }
}

TEST_F(HostCommandsTest, CursorPositionReadsBackInLogicalUnitsThroughScaleAndLetterbox) {
  // The picture is drawn at twice its size, 10 and 5 pixels in from the client's corner.
  DisplayGeometry.draw_width = kMainWidth * 2;
  DisplayGeometry.draw_height = kMainHeight * 2;
  LetterboxOffset.x.store(10);
  LetterboxOffset.y.store(5);
  // Logical positions are scaled first and then shifted: 21 * 2 + 10 = 52 and 33 * 2 + 5 = 71.
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) { s.Cmd(cmd::kCursor, {IntArg(kCursorX, 21), IntArg(kCursorY, 33)}); }), 0);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(HostCursorPos(&x, &y));
  ASSERT_TRUE(HostScreenToClient(0, &x, &y));
  EXPECT_EQ(x, 10 + 42);
  EXPECT_EQ(y, 5 + 66);
  // Storing the client position runs the mapping backwards: (52 - 10) / 2 = 21 and (71 - 5) / 2 =
  // 33.
  StoreWindowCursor(MainWindowRecord(), x, y);
  EXPECT_EQ(MainWindowRecord()->cursor_x.load(), 21);
  EXPECT_EQ(MainWindowRecord()->cursor_y.load(), 33);
  // The offset is a global, so it goes back to zero to keep later tests from being shifted.
  LetterboxOffset.x.store(0);
  LetterboxOffset.y.store(0);
}

TEST_F(HostCommandsTest, CgCursorsClampTheHotSpotAndFailuresShowBoxes) {
  ObjectTreeNode* cg = AddTestCg("W0/cur", 1, 8, 6, 0x80FF0000u);
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              // 0x10003 keeps its low 16 bits, 3. The hot spot's y of 40 lies below a picture 6
              // rows high and becomes the last row, 5.
              s.Cmd(cmd::kCursor, {StrArg(kCursorCg, "cur"), IntArg(kCursorHotX, 0x10003), IntArg(kCursorHotY, 40)});
              // An unknown CG name is passed over quietly: no error, no box, and the cursor made
              // by the command before stays.
              s.Cmd(cmd::kCursor, {StrArg(kCursorCg, "missing")});
            }),
            0);
  ASSERT_TRUE(TheFakeWindowHost.has_cursor_image);
  EXPECT_EQ(TheFakeWindowHost.cursor_image.width, 8);
  EXPECT_EQ(TheFakeWindowHost.cursor_image.height, 6);
  EXPECT_EQ(TheFakeWindowHost.cursor_image.hot_x, 3);  // low 16 bits
  EXPECT_EQ(TheFakeWindowHost.cursor_image.hot_y, 5);  // clamped into the picture
  // Bytes run blue, green, red, alpha, so index 2 holds the red of 0x80FF0000.
  EXPECT_EQ(TheFakeWindowHost.cursor_image.bgra[2], 0xFF);
  EXPECT_TRUE(Notices().empty());

  // A CG without pixels, and a cursor that the window system refuses.
  TheFakeWindowHost.has_cursor_image = false;
  CgRecord* r = CgRecordOf(cg);
  // The pixels are freed through the CG's own release call, and the pointer is cleared so that
  // nothing reads or frees them again.
  FreeCgPixels(r->pixels);
  r->pixels = nullptr;
  // Set to the wait shape so that the arrow below can only come from the failed creation falling
  // back to it.
  TheFakeWindowHost.cursor_shape = HostCursorShape::kWait;
  EXPECT_FALSE(CreateCursorFromCg(cg, 0, 0));
  EXPECT_EQ(TheFakeWindowHost.cursor_shape, HostCursorShape::kArrow);
  AddTestCg("W0/ok", 2, 4, 4, 0xFF000000u);
  // This CG has its pixels, so the failure comes from the host alone and gives the second,
  // different box.
  TheFakeWindowHost.cursor_image_fails = true;
  EXPECT_FALSE(CreateCursorFromCg(FindTreeNode(&CgTreeRoot, "W0/ok", 0), 0, 0));
  EXPECT_FALSE(TheFakeWindowHost.has_cursor_image);
  EXPECT_EQ(Notices(), (std::vector<std::string>{Utf8ToCp932("CURSOR CreateDIBSection エラー"),
                                                 Utf8ToCp932("CURSOR CreateIconIndirect エラー")}));
}

TEST_F(HostCommandsTest, TrayIconFromAWrongSizedCgShowsTheBoxAndTheProgramIcon) {
  // 32x32 pixels, where a tray icon must be 16x16.
  AddTestCg("W0/big", 1, 32, 32, 0xFF0000FFu);
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kTrayIcon, {IntArg(kTrayOn, 1), StrArg(kTrayTip, "Game"), StrArg(kTrayIconCg, "big")});
            }),
            0);
  EXPECT_TRUE(TheFakeWindowHost.tray.shown);
  // A wrong size costs only the picture: the icon is still added with its tip, and an empty image
  // stands for the program's own icon.
  EXPECT_TRUE(TheFakeWindowHost.tray.icon.empty());
  EXPECT_EQ(TheFakeWindowHost.tray.tip, "Game");
  EXPECT_EQ(Notices(),
            (std::vector<std::string>{"ICON ERR.\r\n" + Utf8ToCp932("レイヤサイズが 16x16 ではありません。")}));
}

TEST_F(HostCommandsTest, TrayIconIsChangedInPlaceThenRemovedAndItsMenuPopsUpOnAClick) {
  AddTestCg("W0/icon", 1, 16, 16, 0xFF00FF00u);
  // 62 ASCII bytes and a two-byte character would end at byte 64: the tip keeps 62.
  const std::string long_tip = std::string(62, 't') + "\x82\xa0";
  ASSERT_EQ(Run([&](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kMenuItemSet, {StrArg(kMenuPath, "tray/"), StrArg(kMenuText, "Tray"), IntArg(kMenuOrder, 1)});
              s.Cmd(cmd::kMenuItemSet, {StrArg(kMenuPath, "tray/quit"), StrArg(kMenuText, "Quit"),
                                        IntArg(kMenuOrder, 1), IntArg(kMenuId, 9)});
              s.Cmd(cmd::kTrayIcon, {IntArg(kTrayOn, 1), StrArg(kTrayTip, "one"), StrArg(kTrayIconCg, "icon"),
                                     StrArg(kTrayMenu, "tray/")});
              // With an icon already showing, this must count as a change and not a second add. It
              // names no menu, and the popup below shows that the one from the first command is
              // kept.
              s.Cmd(cmd::kTrayIcon, {IntArg(kTrayOn, 1), StrArg(kTrayTip, long_tip), StrArg(kTrayIconCg, "icon")});
            }),
            0);
  EXPECT_TRUE(TheFakeWindowHost.tray.shown);
  EXPECT_EQ(TheFakeWindowHost.tray.adds, 1);
  EXPECT_EQ(TheFakeWindowHost.tray.changes, 1);
  EXPECT_EQ(TheFakeWindowHost.tray.tip, std::string(62, 't'));
  ASSERT_EQ(TheFakeWindowHost.tray.icon.size(), 16u * 16u * 4u);
  // Index 1 is the green byte of the first pixel, 0xFF in 0xFF00FF00.
  EXPECT_EQ(TheFakeWindowHost.tray.icon[1], 0xFF);

  HostEvent click{};
  click.kind = HostEventKind::kTrayClick;
  click.window = 0;
  // A single left click only brings the window forward: no popup.
  click.code = kTrayClickLeftDown;
  GameWindowMessage(&click);
  EXPECT_EQ(PopupRequest.set_index.load(), 0);
  // Releasing the right button only records which menu set is wanted; the menu opens in
  // ShowRequestedPopup.
  click.code = kTrayClickRightUp;
  GameWindowMessage(&click);
  EXPECT_EQ(PopupRequest.set_index.load(), kMenuSetTray);
  // The fake user picks id 9, the id given to Quit, and that id must arrive in MenuCommand.
  TheFakeWindowHost.popup_answer = 9;
  ShowRequestedPopup();
  EXPECT_EQ(MenuCommand.load(), 9);
  ASSERT_EQ(TheFakeWindowHost.popups.size(), 1u);
  const FakePopup& p = TheFakeWindowHost.popups[0];
  // The popup's root is the list below "tray/", so its first entry is Quit and not the Tray
  // heading.
  EXPECT_EQ(p.set.menus[size_t(p.root)][0].text, "Quit");

  RemoveTrayIcon();
  EXPECT_FALSE(TheFakeWindowHost.tray.shown);
}

TEST_F(HostCommandsTest, TrayIconZeroRemovesIt) {
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kTrayIcon, {IntArg(kTrayOn, 1)});
              s.Cmd(cmd::kTrayIcon, {IntArg(kTrayOn, 0)});
              // A CG that is not there ends the command before anything else.
              s.Cmd(cmd::kTrayIcon, {IntArg(kTrayOn, 1), StrArg(kTrayIconCg, "missing")});
            }),
            0);
  EXPECT_FALSE(TheFakeWindowHost.tray.shown);
  // Still one add: the command with the missing CG stopped before it touched the tray, although it
  // asked for the icon to be on.
  EXPECT_EQ(TheFakeWindowHost.tray.adds, 1);
}

TEST_F(HostCommandsTest, ClosingTheMainWindowTakesTheTrayIconAndTheMenuBarsMenus) {
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kMenuItemSet, {StrArg(kMenuPath, "file/"), StrArg(kMenuText, "File"), IntArg(kMenuOrder, 1)});
              s.Cmd(cmd::kMenuItemSet, {StrArg(kMenuPath, "file/quit"), StrArg(kMenuText, "Quit"),
                                        IntArg(kMenuOrder, 1), IntArg(kMenuId, 13)});
              s.Cmd(cmd::kWindow, {StrArg(kWinMenuBar, "file/"), IntArg(kWinCloseMode, 2)});
              s.Cmd(cmd::kTrayIcon, {IntArg(kTrayOn, 1), StrArg(kTrayTip, "Game")});
            }),
            0);
  ASSERT_TRUE(TheFakeWindowHost.tray.shown);
  {
    // The braces release the lock before the messages are pumped. Closing the window empties these
    // sets on this same thread, and a std::mutex must not be locked again by its holder.
    std::lock_guard<std::mutex> g(MenuSets.lock);
    ASSERT_FALSE(MenuSets.sets[kMenuSetBar].menus.empty());
  }
  FakeUserSystemCommand(0, kSysCommandClose);
  EXPECT_FALSE(PumpMessages());  // the run ends with the main window
  EXPECT_FALSE(TheFakeWindowHost.tray.shown);
  std::lock_guard<std::mutex> g(MenuSets.lock);
  EXPECT_TRUE(MenuSets.sets[kMenuSetBar].menus.empty());
}

TEST_F(HostCommandsTest, RegistryReads) {
  using kxw::RegistryValueSpec;
  const std::string key = "HKEY_CURRENT_USER\\Software\\Kestrix\\Demo";
  // The Path value holds both backslashes and quotes, so reading it back unchanged also covers
  // their escaping in the registry text.
  InstallFakeRegistry(kxw::RegistryFileText({
      {RegistryValueSpec::kText, key, "Path", "C:\\Games\\\"Demo\"", 0, {}},
      {RegistryValueSpec::kText, key, "", "default", 0, {}},
      {RegistryValueSpec::kDword, key, "Count", "", 0x41424344, {}},
  }));
  constexpr uint16_t kPath = 1000, kDefault = 1001, kCount = 1002, kMissingInt = 1003, kMissingText = 1004,
                     kLower = 1005, kSlashes = 1006, kEmptyName = 1007;
  auto read = [](kxw::ScriptWriter& s, const std::string& path, const char* name, uint16_t var) {
    std::vector<kxw::ArgSpec> args = {StrArg(kRegKey, path), Arg(kRegResult, Ref(var))};
    // A null name leaves the argument out altogether, while "" passes an empty one. Both must
    // reach the key's default value.
    if (name) args.push_back(StrArg(kRegName, name));
    s.Cmd(cmd::kRegistryRead, std::move(args));
  };
  ASSERT_EQ(Run(
                [&](kxw::ScriptWriter& s) {
                  // The stored name is "Path", so this read shows that letter case does not matter
                  // in value names. In the root key's name it does, as the lower-case read further
                  // down shows.
                  read(s, key, "path", kPath);
                  read(s, key, nullptr, kDefault);
                  read(s, key, "", kEmptyName);  // the empty name is the default value's
                  read(s, key, "Count", kCount);
                  // A value that is not there clears the result variable, 5 to 0 and "old" to an
                  // empty string, instead of leaving it alone.
                  read(s, key, "Nothing", kMissingInt);
                  read(s, key, "Nothing", kMissingText);
                  read(s, "hkey_current_user\\Software\\Kestrix\\Demo", "Path", kLower);
                  read(s, "HKEY_CURRENT_USER/Software/Kestrix/Demo", "Path", kSlashes);
                },
                {StrVar(kPath), StrVar(kDefault), StrVar(kCount), IntVar(kMissingInt, 5), StrVar(kMissingText, "old"),
                 StrVar(kLower, "unchanged"), StrVar(kSlashes), StrVar(kEmptyName)}),
            0);
  EXPECT_EQ(Str(kPath), "C:\\Games\\\"Demo\"");
  EXPECT_EQ(Str(kDefault), "default");
  EXPECT_EQ(Str(kEmptyName), "default");
  // A number read into a string variable arrives as its four bytes, lowest first: 0x41424344 gives
  // 44 43 42 41, which is "DCBA".
  EXPECT_EQ(Str(kCount), "DCBA");
  EXPECT_EQ(Int(kMissingInt), 0);
  EXPECT_EQ(Str(kMissingText), "");
  EXPECT_EQ(Str(kLower), "unchanged");
  EXPECT_EQ(Str(kSlashes), "C:\\Games\\\"Demo\"");
  // Eight commands but seven reads: the lower-case root is turned down before the registry is
  // asked, which is also why its variable keeps "unchanged".
  EXPECT_EQ(FakeRegistry.reads, 7);
}

}  // namespace
