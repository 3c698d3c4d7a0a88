// The window commands through scripts on the fake windows: opening sub-windows, their sizes, titles,
// stacking and close modes, hiding, minimising, maximising, shapes, drag areas, flashing, the
// information answers and the refusals.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>

#include "graphics/gpu_device.h"
#include "script/vm/script_loader.h"
#include "shell/message_pump.h"
#include "shell/shell_command_fixture.h"
#include "shell/window_messages.h"
#include "shell/window_size.h"

namespace {

using WindowCommandsTest = ShellCommandTest;

// Width, height and the shown state fall back to defaults when their keywords are absent: the
// first command gives only a number and a title and gets a shown 128 x 128 client. The second
// gives all of them, so the expectations on window 2 prove that the defaults give way.
TEST_F(WindowCommandsTest, SubWindowOpensAt128SquareWithItsTitle) {
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinTitle, "Tools")});
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 2), StrArg(kWinTitle, ""), IntArg(kWinShown, 0),
                                   IntArg(kWinWidth, 40), IntArg(kWinHeight, 30)});
            }),
            0);
  const FakeWindow one = TheFakeWindowHost.Window(1);
  ASSERT_TRUE(one.exists);
  EXPECT_EQ(one.geometry.client_width, 128);
  EXPECT_EQ(one.geometry.client_height, 128);
  EXPECT_EQ(one.title, "Tools");
  EXPECT_TRUE(one.shown);
  // Slot state 1 marks an open window; the tests below find -1 in a slot that was never opened or
  // was closed again.
  EXPECT_EQ(WindowRecordTable.slot_state[1].load(), 1);

  const FakeWindow two = TheFakeWindowHost.Window(2);
  ASSERT_TRUE(two.exists);
  EXPECT_FALSE(two.shown);
  // An empty title still counts as given, so the window opens instead of raising 101320, and the
  // window system receives a single space.
  EXPECT_EQ(two.title, " ");
  EXPECT_EQ(two.geometry.client_width, 40);
  EXPECT_EQ(two.geometry.client_height, 30);
}

TEST_F(WindowCommandsTest, LongTitlesAreCutAtACharacterBoundary) {
  // 261 ASCII bytes and a two-byte character would end at byte 263: the character is left out.
  const std::string title = std::string(261, 'w') + "\x82\xa0";
  // Without kWinNumber the command goes to window 0, which the fixture has already opened, so it
  // changes the title of an existing window.
  ASSERT_EQ(Run([&](kxw::ScriptWriter& s) { s.Cmd(cmd::kWindow, {StrArg(kWinTitle, title)}); }), 0);
  // Checked in the record and in the host window, since the two hold the title separately. A cut
  // inside the pair would leave a lone 0x82 as byte 262, and both comparisons would fail.
  EXPECT_EQ(std::string(MainWindowRecord()->title), std::string(261, 'w'));
  EXPECT_EQ(TheFakeWindowHost.Window(0).title, std::string(261, 'w'));
}

// The title is what makes opening a sub-window legal. The refusal has to come before anything is
// created: no host window exists afterwards and the slot still reads -1.
TEST_F(WindowCommandsTest, OpeningWithoutATitleRaises101320) {
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) { s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1)}); }), 101320);
  EXPECT_FALSE(TheFakeWindowHost.Window(1).exists);
  EXPECT_EQ(WindowRecordTable.slot_state[1].load(), -1);
}

TEST_F(WindowCommandsTest, WindowNumbersAndSizesOutsideTheirRangeAreRefused) {
  struct Case {
    uint8_t keyword;
    // 64 bits wide, so that 0x100000001 reaches the script whole; narrowed to 32 bits it would be
    // 1, a valid window number.
    int64_t value;
  };
  // A number whose low 32 bits alone would pass is no window number.
  const Case cases[] = {
      {kWinNumber, 4}, {kWinNumber, -1}, {kWinNumber, 0x100000001}, {kWinWidth, 0}, {kWinHeight, 8193}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keyword) + " " + std::to_string(c.value));
    // gtest calls SetUp and TearDown once around the whole body, so the loop ends the current
    // fixture and starts a new one for every case. The pairs stay balanced, because gtest's own
    // TearDown closes the last SetUp.
    TearDown();
    SetUp();
    EXPECT_EQ(Run([&](kxw::ScriptWriter& s) {
                // A size case opens window 1 with the bad size: {kWinWidth, 0} sends number 1,
                // title "t", width 0. A number case puts its value into kWinNumber, and the third
                // argument becomes kWinOpacity with the same value, so that the number is not sent
                // twice.
                s.Cmd(cmd::kWindow, {IntArg(kWinNumber, c.keyword == kWinNumber ? c.value : 1), StrArg(kWinTitle, "t"),
                                     IntArg(c.keyword == kWinNumber ? kWinOpacity : c.keyword, c.value)});
              }),
              101000);
    // For 0x100000001 this is the telling check: a number cut to its low 32 bits would have opened
    // window 1.
    EXPECT_FALSE(TheFakeWindowHost.Window(1).exists);
  }
}

// Mode 3 is accepted on window 1 and refused on the main window with 101310. The refused command
// stands second, so window 1 is already open with its mode stored when the error comes, and the
// rest of the test can close it.
TEST_F(WindowCommandsTest, CloseModeThreeIsForSubWindowsOnly) {
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinTitle, "t"), IntArg(kWinCloseMode, 3)});
              s.Cmd(cmd::kWindow, {IntArg(kWinCloseMode, 3)});
            }),
            101310);
  // The refused value must not reach the record: the main window still has the mode it had before
  // the command.
  EXPECT_EQ(MainWindowRecord()->close_mode.load(), kCloseConfirm);
  EXPECT_EQ(WindowRecordTable.records[1]->close_mode.load(), kCloseWindow);
  // Closing window 1 closes it alone.
  FakeUserSystemCommand(1, kSysCommandClose);
  ResetMessagePump();
  PumpMessages();
  EXPECT_FALSE(TheFakeWindowHost.Window(1).exists);
  EXPECT_EQ(WindowRecordTable.slot_state[1].load(), -1);
  EXPECT_TRUE(TheFakeWindowHost.Window(0).exists);
  // Closing a sub-window must not end the program: there is no quit code, and the pump still
  // returns true.
  EXPECT_EQ(QuitMessageCode(), 0);
  EXPECT_TRUE(PumpMessages());
  ResetMessagePump();
}

// The first run opens a topmost window and looks at it at once, since the second run takes the
// state away again and could not show that it had ever been set.
TEST_F(WindowCommandsTest, StackingTopmostOnAndOff) {
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinTitle, "t"), IntArg(kWinStacking, 1)});
            }),
            0);
  EXPECT_TRUE(TheFakeWindowHost.Window(1).topmost);
  TearDown();
  SetUp();
  // The refused command comes last, so the three before it have taken effect when 101310 is
  // raised. Window 1 goes from topmost to an ordinary window at the top, window 2 is placed behind
  // the main one.
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinTitle, "t"), IntArg(kWinStacking, 1)});
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), IntArg(kWinStacking, 0)});
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 2), StrArg(kWinTitle, "t"), IntArg(kWinStacking, 3)});
              s.Cmd(cmd::kWindow, {IntArg(kWinStacking, 3)});
            }),
            101310);
  EXPECT_FALSE(TheFakeWindowHost.Window(1).topmost);
  EXPECT_EQ(TheFakeWindowHost.Window(1).last_stacking, HostStacking::kTop);
  EXPECT_EQ(TheFakeWindowHost.Window(2).last_stacking, HostStacking::kBehindMain);
  // Counts the stacking requests the host received for window 0; zero shows that mode 3 was
  // refused before the window system was asked.
  EXPECT_EQ(TheFakeWindowHost.Window(0).stackings, 0);
}

TEST_F(WindowCommandsTest, HidingWindowZeroIsRefusedAndHidingKeepsTheShownByte) {
  constexpr uint16_t kShown = 1000;
  // The order matters: the query has to follow the hiding of window 1, and the refused hiding of
  // window 0 comes last because its 101330 is the result of the run.
  EXPECT_EQ(Run(
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinTitle, "t")});
                  s.Cmd(cmd::kWindowHide, {IntArg(0, 1)});
                  s.Cmd(cmd::kWindowInfo,
                        {IntArg(kWinInfoNumber, 1), Arg(kWinInfoResult, Ref(kShown)), IntArg(kWinInfoShown, 1)});
                  s.Cmd(cmd::kWindowHide, {IntArg(0, 0)});
                },
                {IntVar(kShown, -1)}),
            101330);
  EXPECT_FALSE(TheFakeWindowHost.Window(1).shown);
  // The host window is hidden, yet the answer is 1: the query reports the shown state kept from
  // the window command, which hiding leaves alone. The variable started at -1, so the 1 was really
  // written.
  EXPECT_EQ(Int(kShown), 1);
  EXPECT_TRUE(TheFakeWindowHost.Window(0).shown);
}

// Every answer goes to a place of its own, filled beforehand with a value that would give away a
// missing write: -1 in the integers, "old" in the text asked of window 3.
TEST_F(WindowCommandsTest, InfoAnswersFirstQueryAndNothingForANeverOpenedWindow) {
  constexpr uint16_t kA = 1000, kNone = 1001, kNoneText = 1002, kTitle = 1003, kFloat = 1004;
  // Builds one information command: window number, target variable, then each query keyword with
  // the value 1, in the order given.
  auto info = [](kxw::ScriptWriter& s, int64_t n, kxw::Bytecode target, std::vector<uint8_t> queries) {
    std::vector<kxw::ArgSpec> args = {IntArg(kWinInfoNumber, n), Arg(kWinInfoResult, target)};
    for (uint8_t q : queries) args.push_back(IntArg(q, 1));
    s.Cmd(cmd::kWindowInfo, std::move(args));
  };
  // Element i of the integer array kA, whose variable number is 1000.
  auto e = [](int64_t i) { return kxw::Bytecode().Elem(1000, {N(i)}); };
  ASSERT_EQ(Run(
                [&](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kWindow,
                        {IntArg(kWinNumber, 1), StrArg(kWinTitle, "Sub"), IntArg(kWinOpacity, 200), IntArg(kWinX, 30),
                         IntArg(kWinY, 40), IntArg(kWinWidth, 50), IntArg(kWinHeight, 60)});
                  info(s, 1, e(0), {kWinInfoExists});
                  // Two queries with one target: the width is passed first, but the answer is the
                  // opacity, 200 and not 50. Which query wins is therefore not decided by the
                  // order of the arguments.
                  info(s, 1, e(1), {kWinInfoLogicalWidth, kWinInfoOpacity});
                  info(s, 1, e(2), {kWinInfoLeft});
                  info(s, 1, e(3), {kWinInfoTop});
                  info(s, 1, e(4), {kWinInfoClientWidth});
                  info(s, 1, e(5), {kWinInfoLogicalHeight});
                  info(s, 1, e(6), {kWinInfoMinimised});
                  info(s, 0, e(7), {kWinInfoFullScreen});
                  info(s, 1, Ref(kTitle), {kWinInfoTitle});
                  // Window 3 is a valid number that was never opened. Asking about it is no error:
                  // the existence query writes 0, and the title query replaces "old" with an empty
                  // string.
                  info(s, 3, Ref(kNone), {kWinInfoExists});
                  info(s, 3, Ref(kNoneText), {kWinInfoTitle});
                  // A yes/no answer also fits a floating-point variable, as 1.0; a string variable
                  // is refused with 101140 in a later test.
                  info(s, 1, Ref(kFloat), {kWinInfoExists});
                },
                {IntVar(kA, -1, {8}), IntVar(kNone, -1), StrVar(kNoneText, "old"), StrVar(kTitle), FloatVar(kFloat)}),
            0);
  EXPECT_EQ(Int(kA, 0), 1);
  EXPECT_EQ(Int(kA, 1), 200);
  EXPECT_EQ(Int(kA, 2), 30);
  EXPECT_EQ(Int(kA, 3), 40);
  EXPECT_EQ(Int(kA, 4), 50);
  EXPECT_EQ(Int(kA, 5), 60);
  EXPECT_EQ(Int(kA, 6), 0);
  EXPECT_EQ(Int(kA, 7), 0);
  EXPECT_EQ(Str(kTitle), "Sub");
  EXPECT_EQ(Int(kNone), 0);
  EXPECT_EQ(Str(kNoneText), "");
  EXPECT_EQ(Float(kFloat), 1.0);
}

// Two separate runs: first the fits in a normal window, then plain width and height while full
// screen is on. Both scripts must end without an error, because a size that cannot be applied is
// skipped.
TEST_F(WindowCommandsTest, SizesChangeOnlyOutsideFullScreenAndFitsSkipNothingToFit) {
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              // The height follows the width in proportion: a client 128 wide becomes 96 high.
              s.Cmd(cmd::kWindow, {IntArg(kWinFitWidth, 128)});
              // A fit to 0 has nothing to fit to, so it is skipped; the client keeps the 128 x 96
              // of the command before.
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 0), IntArg(kWinFitWidth, 0)});
              // Full screen, on window 1, does nothing.
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinTitle, "t"), IntArg(kWinFullScreen, 1)});
            }),
            0);
  PumpMessages();
  // The main window's size handler keeps the fitted client as the output size.
  EXPECT_EQ(TheFakeWindowHost.Window(0).geometry.client_width, 128);
  EXPECT_EQ(TheFakeWindowHost.Window(0).geometry.client_height, 96);
  EXPECT_EQ(DisplayGeometry.output_width, 128);
  // A fit changes the client and the output size, while the logical size stays what it was.
  EXPECT_EQ(MainWindowRecord()->logical_size.load().width, kMainWidth);
  EXPECT_EQ(WindowSizeState.fullscreen.load(), 0);

  TearDown();
  SetUp();
  // Set directly instead of through a command, so that the script finds full screen on while the
  // host window still has its normal size to compare with.
  WindowSizeState.fullscreen.store(1);
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {IntArg(kWinWidth, 100), IntArg(kWinHeight, 80)});
            }),
            0);
  EXPECT_EQ(MainWindowRecord()->logical_size.load().width, kMainWidth);
  EXPECT_EQ(TheFakeWindowHost.Window(0).geometry.client_width, kMainWidth);
}

// A sub-window shows its picture 1:1: a fit to a width or a height, or the user's drag, ends with the
// client back at the logical size, as the information command then reports.
TEST_F(WindowCommandsTest, SubWindowsGoBackToTheirLogicalSize) {
  struct Case {
    const char* what;
    uint8_t keyword;  // kWinFitWidth or kWinFitHeight; 0: the user drags the frame to 250 x 90
    int64_t value;
  };
  const Case cases[] = {{"fit to a width", kWinFitWidth, 400}, {"fit to a height", kWinFitHeight, 300}, {"drag", 0, 0}};
  constexpr uint16_t kSize = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_EQ(Run([&](kxw::ScriptWriter& s) {
                s.Cmd(cmd::kWindow,
                      {IntArg(kWinNumber, 1), StrArg(kWinTitle, "t"), IntArg(kWinWidth, 200), IntArg(kWinHeight, 100)});
                if (c.keyword != 0) s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), IntArg(c.keyword, c.value)});
              }),
              0);
    // The drag comes from the user and not from a script, so it is played on the host after the
    // script has opened the window.
    if (c.keyword == 0) HostWindowResize(1, 250, 90);
    // Pumped before the query, so that the size change has been handled by the time the script
    // reads the client size.
    PumpMessages();
    ResetScriptLoader();  // the query below is a game of its own: the first one's scripts go first
    ASSERT_EQ(Run(
                  [&](kxw::ScriptWriter& s) {
                    // Subtracting 12 turns the two query keywords into the element numbers 0 and
                    // 1: the width, 200, lands in element 0 and the height, 100, in element 1.
                    for (const uint8_t q : {kWinInfoClientWidth, kWinInfoClientHeight}) {
                      s.Cmd(cmd::kWindowInfo,
                            {IntArg(kWinInfoNumber, 1), Arg(kWinInfoResult, kxw::Bytecode().Elem(kSize, {N(q - 12)})),
                             IntArg(q, 1)});
                    }
                  },
                  {IntVar(kSize, -1, {2})}),
              0);
    EXPECT_EQ(Int(kSize, 0), 200);
    EXPECT_EQ(Int(kSize, 1), 100);
    EXPECT_EQ(WindowRecordTable.records[1]->logical_size.load().width, 200);
    // The main window is not touched by a sub-window's fit or drag.
    EXPECT_EQ(TheFakeWindowHost.Window(0).geometry.client_width, kMainWidth);
  }
}

// In full screen or maximised, keywords 7 and 8 count as absent: a sub-window opens at 128 x 128 and
// a size out of range is no error.
TEST_F(WindowCommandsTest, SizesCountAsAbsentInFullScreenOrMaximised) {
  struct Case {
    const char* what;
    uint8_t fullscreen, maximised;
    int64_t width, height;
  };
  // The first two rows hold sizes that would be valid in a normal window, the last two hold sizes
  // out of range, so the test tells "ignored" apart from "checked, then ignored". A width of 0
  // raises 101000 in a normal window.
  const Case cases[] = {{"full screen", 1, 0, 64, 32},
                        {"maximised", 0, 1, 64, 32},
                        {"full screen, out of range", 1, 0, 0, 9000},
                        {"maximised, out of range", 0, 1, -5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    WindowSizeState.fullscreen.store(c.fullscreen);
    WindowSizeState.maximised.store(c.maximised);
    ASSERT_EQ(Run([&](kxw::ScriptWriter& s) {
                s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinTitle, "t"), IntArg(kWinWidth, c.width),
                                     IntArg(kWinHeight, c.height)});
                // The same sizes go to the main window, which is already open: here absent means
                // that it keeps kMainWidth, where the new sub-window took 128.
                s.Cmd(cmd::kWindow, {IntArg(kWinWidth, c.width), IntArg(kWinHeight, c.height)});
              }),
              0);
    EXPECT_EQ(WindowRecordTable.records[1]->logical_size.load().width, 128);
    EXPECT_EQ(WindowRecordTable.records[1]->logical_size.load().height, 128);
    EXPECT_EQ(TheFakeWindowHost.Window(1).geometry.client_width, 128);
    EXPECT_EQ(TheFakeWindowHost.Window(1).geometry.client_height, 128);
    EXPECT_EQ(MainWindowRecord()->logical_size.load().width, kMainWidth);
    // Both flags are globals set by hand, so they are put back before the next round or test
    // starts.
    WindowSizeState.fullscreen.store(0);
    WindowSizeState.maximised.store(0);
  }
}

// The mark belongs to the CG, not to a window, so leaving it may clear the mark only if no other
// window has the same root. The first half keeps such a window, the second half does not.
TEST_F(WindowCommandsTest, RootCgSharedByTwoWindowsKeepsItsMarkUntilNoneUsesIt) {
  ObjectTreeNode* shared = AddTestCgFolder("W1", 1, 16, 16);
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinTitle, "a"), StrArg(kWinRootCg, ":W1/")});
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 2), StrArg(kWinTitle, "b"), StrArg(kWinRootCg, ":W1/")});
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinRootCg, ":W0/")});
            }),
            0);
  // Window 1 has gone back to W0, but window 2 still shows W1, so the mark stays.
  EXPECT_EQ(CgRecordOf(shared)->window_mark, 1);
  EXPECT_EQ(WindowRecordTable.records[2]->root_cg, shared);
  // The CG is also due for a complete redraw, not just for a part of its area.
  EXPECT_EQ(CgRecordOf(shared)->needs_redraw, 1);
  EXPECT_EQ(CgRecordOf(shared)->whole_area_dirty, 1);
  TearDown();
  SetUp();
  // The fixture was rebuilt, so the folder is added again and the pointer taken anew; the old one
  // belonged to the previous object tree.
  shared = AddTestCgFolder("W1", 1, 16, 16);
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinTitle, "a"), StrArg(kWinRootCg, ":W1/")});
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinRootCg, ":W0/")});
            }),
            0);
  // Window 1 was the sole user, so its change of root clears the mark.
  EXPECT_EQ(CgRecordOf(shared)->window_mark, 0);
}

TEST_F(WindowCommandsTest, MissingRootCgRaises101250) {
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) { s.Cmd(cmd::kWindow, {StrArg(kWinRootCg, ":nothing/")}); }), 101250);
  // The failed lookup must not leave the main window without a root CG.
  EXPECT_NE(MainWindowRecord()->root_cg, nullptr);
}

TEST_F(WindowCommandsTest, MaximiseBoxAndResizableChangeTheStyle) {
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              // The maximise box works the other way round from its style bit: the keyword's 0
              // sets kHostStyleNoMaximizeBox.
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinTitle, "t"), IntArg(kWinMaximiseBox, 0),
                                   IntArg(kWinResizable, 1)});
              // On and off again in one script, so that an error in the client size made by adding
              // or removing the border would show in the main window's final size.
              s.Cmd(cmd::kWindow, {IntArg(kWinResizable, 1)});
              s.Cmd(cmd::kWindow, {IntArg(kWinResizable, 0)});
            }),
            0);
  const uint32_t style = TheFakeWindowHost.Window(1).style;
  EXPECT_TRUE(style & kHostStyleNoMaximizeBox);
  EXPECT_TRUE(style & kHostStyleResizable);
  // The sizing border came and went around a client area that stays as it was.
  EXPECT_FALSE(TheFakeWindowHost.Window(0).style & kHostStyleResizable);
  EXPECT_EQ(ResizableWindow, 0);
  EXPECT_EQ(TheFakeWindowHost.Window(1).geometry.client_width, 128);
  EXPECT_EQ(TheFakeWindowHost.Window(0).geometry.client_width, kMainWidth);
  EXPECT_EQ(TheFakeWindowHost.Window(0).geometry.client_height, kMainHeight);
}

TEST_F(WindowCommandsTest, FlashingHonoursTheCountAndTheInterval) {
  struct Case {
    int64_t count;
    // Keeps an absent interval apart from one given as 0; the keyword is sent only when this is
    // true.
    bool interval_given;
    int64_t interval;
    int32_t flashes, interval_seen;
  };
  const Case cases[] = {
      {3, true, 200, 3, 200},  // three flashes, 200 ms apart
      {2, false, 0, 2, 0},     // no interval: the desktop's blink rate
      {0, true, 100, 0, 0},    // no flash at all
      {-4, true, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    TearDown();
    SetUp();
    ASSERT_EQ(Run([&](kxw::ScriptWriter& s) {
                std::vector<kxw::ArgSpec> args = {IntArg(kWinFlashCount, c.count)};
                if (c.interval_given) args.push_back(IntArg(kWinFlashTimeout, c.interval));
                s.Cmd(cmd::kWindow, args);
              }),
              0);
    // For a count of 0 or below, the host sees neither flashes nor an interval, although the
    // script gave 100 ms.
    EXPECT_EQ(TheFakeWindowHost.Window(0).flashes, c.flashes);
    EXPECT_EQ(TheFakeWindowHost.Window(0).flash_interval, c.interval_seen);
  }
}

}  // namespace

namespace {

// Returns the code of the first system command queued for the window, or 0 if there is none. The
// event stays in the queue. The host's lock is held for the whole search, so callers must not hold
// it already.
uint32_t QueuedSystemCommand(int32_t window) {
  std::lock_guard<std::mutex> g(TheFakeWindowHost.lock);
  for (const FakeQueuedEvent& q : TheFakeWindowHost.queue) {
    if (q.event.kind == HostEventKind::kSystemCommand && q.event.window == window) return q.event.code;
  }
  return 0;
}

TEST_F(WindowCommandsTest, MinimiseRestoreMaximiseToggleAndForeground) {
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              // Minimising in the opening command itself: the window exists, but is minimised and
              // not shown.
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinTitle, "t"), IntArg(kWinMinimise, 1)});
            }),
            0);
  EXPECT_EQ(TheFakeWindowHost.Window(1).state, HostWindowState::kMinimized);
  EXPECT_FALSE(TheFakeWindowHost.Window(1).shown);

  TearDown();
  SetUp();
  WindowSizeState.maximised.store(1);
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinTitle, "t"), IntArg(kWinMinimise, 1)});
              // Value 0 restores the window, which also clears the maximised flag set before the
              // run. The 7 in the next command must leave the restored state as it is.
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), IntArg(kWinMinimise, 0), IntArg(kWinForeground, 1)});
              s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), IntArg(kWinMinimise, 7)});  // other values: nothing
            }),
            0);
  EXPECT_EQ(TheFakeWindowHost.Window(1).state, HostWindowState::kNormal);
  EXPECT_TRUE(TheFakeWindowHost.Window(1).shown);
  EXPECT_TRUE(TheFakeWindowHost.Window(1).active);
  EXPECT_EQ(WindowSizeState.maximised.load(), 0);

  // The toggle asks the window system: maximise from a normal window, restore from a maximised one.
  for (const uint8_t maximised : {0, 1}) {
    SCOPED_TRACE(int{maximised});
    TearDown();
    SetUp();
    {
      // Empties the queue, so that the command found later comes from the toggle. The inner braces
      // release the lock before Run, whose commands use the same host; std::mutex cannot be locked
      // twice by one thread.
      std::lock_guard<std::mutex> g(TheFakeWindowHost.lock);
      TheFakeWindowHost.queue.clear();
    }
    WindowSizeState.maximised.store(maximised);
    ASSERT_EQ(Run([](kxw::ScriptWriter& s) { s.Cmd(cmd::kWindow, {IntArg(kWinToggleMaximised, 1)}); }), 0);
    EXPECT_EQ(QueuedSystemCommand(0), maximised ? uint32_t{kSysCommandRestore} : uint32_t{kSysCommandMaximize});
  }
  WindowSizeState.maximised.store(0);
}

TEST_F(WindowCommandsTest, ShapeAndDragArea) {
  // An 8 x 4 picture of one colour with a single differing pixel at (2, 1): that pixel alone makes
  // up the shape, hence exactly one entry in the host's shape.
  ObjectTreeNode* shape = AddTestCg("W0/shape", 2, 8, 4, 0xFF000000);
  SetCgPixel(CgRecordOf(shape), 2, 1, 0xFF102030);
  ObjectTreeNode* drag = AddTestCg("W0/drag", 3, 4, 4, 0xFF404040);
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {StrArg(kWinShape, ":W0/shape"), StrArg(kWinDragArea, ":W0/drag")});
            }),
            0);
  EXPECT_TRUE(TheFakeWindowHost.Window(0).shaped);
  ASSERT_EQ(TheFakeWindowHost.Window(0).shape.size(), 1u);
  EXPECT_EQ(PictureDragState.enabled, 1);
  EXPECT_EQ(PictureDragState.node, drag);
}

TEST_F(WindowCommandsTest, AShapeThatFailsEndsTheTurnQuietlyBeforeTheLaterKeywords) {
  // Stripes need 2000 runs or more: no shape, and the keywords after it are not carried out.
  ObjectTreeNode* stripes = AddTestCg("W0/stripes", 4, 128, 63, 0xFF000000);
  // Every fourth pixel is set: 128 / 4 = 32 separate runs a row, times 63 rows = 2016, just past
  // the limit of 2000. With 62 rows there would be 1984, and the shape would succeed.
  for (int32_t y = 0; y < 63; ++y) {
    for (int32_t x = 0; x < 128; x += 4) SetCgPixel(CgRecordOf(stripes), x, y, 0xFF102030);
  }
  // The drag CG does exist, so if dragging stays disabled the cause is the failed shape and not a
  // failed lookup.
  AddTestCg("W0/drag", 3, 4, 4, 0xFF404040);
  // The result is 0 even though the shape failed: the script sees no error.
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kWindow, {StrArg(kWinShape, ":W0/stripes"), StrArg(kWinDragArea, ":W0/drag")});
            }),
            0);
  EXPECT_FALSE(TheFakeWindowHost.Window(0).shaped);
  EXPECT_EQ(PictureDragState.enabled, 0);
}

TEST_F(WindowCommandsTest, MissingCgsAndFoldersAndYesNoIntoAStringAreRefused) {
  struct Case {
    const char* what;
    std::function<void(kxw::ScriptWriter&)> body;
    int32_t error;
  };
  // The errors differ by what is missing: a CG at the end of the path gives 101250, a folder on
  // the way to it gives 100230.
  const Case cases[] = {
      {"shape CG missing", [](kxw::ScriptWriter& s) { s.Cmd(cmd::kWindow, {StrArg(kWinShape, ":W0/none")}); }, 101250},
      {"drag CG missing", [](kxw::ScriptWriter& s) { s.Cmd(cmd::kWindow, {StrArg(kWinDragArea, ":W0/none")}); },
       101250},
      {"a folder on the root CG's path missing",
       [](kxw::ScriptWriter& s) { s.Cmd(cmd::kWindow, {StrArg(kWinRootCg, ":none/W0/")}); }, 100230},
      {"exists into a string",
       [](kxw::ScriptWriter& s) {
         s.Cmd(cmd::kWindowInfo,
               {IntArg(kWinInfoNumber, 0), Arg(kWinInfoResult, Ref(1000)), IntArg(kWinInfoExists, 1)});
       },
       101140},
      {"minimised into a string",
       [](kxw::ScriptWriter& s) {
         s.Cmd(cmd::kWindowInfo,
               {IntArg(kWinInfoNumber, 0), Arg(kWinInfoResult, Ref(1000)), IntArg(kWinInfoMinimised, 1)});
       },
       101140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // The string variable is set up for all cases, though only the two information queries name it
    // as their target.
    EXPECT_EQ(Run(c.body, {StrVar(1000, "kept")}), c.error);
  }
}

// The picture's device is made again after a restore from minimised and after the sizing border
// changes; minimising and values that do nothing leave it.
TEST_F(WindowCommandsTest, RestoreAndResizableAskForADeviceReset) {
  struct Case {
    // 0 is a real value for both keywords, so -1 stands for absent and the keyword is then left
    // out of the command.
    int64_t minimise, resizable;  // -1: keyword not given
    uint8_t reset;
  };
  // Resizable asks for a reset with 1 and with 0 alike; minimise does so with 0, the restore, but
  // not with 1 or with the meaningless 7.
  for (const Case c : {Case{0, -1, 1}, Case{-1, 1, 1}, Case{-1, 0, 1}, Case{1, -1, 0}, Case{7, -1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.minimise << " " << c.resizable);
    TearDown();
    SetUp();
    // Cleared after SetUp, so that a reset seen below was asked for by this command and not by the
    // fixture's start.
    DeviceResetPending.store(0);
    ASSERT_EQ(Run([&](kxw::ScriptWriter& s) {
                std::vector<kxw::ArgSpec> args = {IntArg(kWinNumber, 0)};
                if (c.minimise >= 0) args.push_back(IntArg(kWinMinimise, c.minimise));
                if (c.resizable >= 0) args.push_back(IntArg(kWinResizable, c.resizable));
                s.Cmd(cmd::kWindow, args);
              }),
              0);
    EXPECT_EQ(DeviceResetPending.load(), c.reset);
  }
  DeviceResetPending.store(0);
}

}  // namespace
