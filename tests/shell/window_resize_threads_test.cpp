// The window command changes logical sizes on the frame thread while the GUI thread's size handlers
// read them. Run under ThreadSanitizer (KX_TSAN) this shows whether the hand-over is race-free; in any
// build it checks that the windows end at the sizes the game gave last.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shell/message_pump.h"
#include "shell/shell_command_fixture.h"

namespace {

using WindowResizeThreadsTest = ShellCommandTest;

// Many sizes, so that the two threads overlap.
constexpr int kResizes = 300;

TEST_F(WindowResizeThreadsTest, AGameResizesWindowsWhileTheGuiThreadHandlesTheirSizeEvents) {
  auto SubWidth = [](int i) { return 100 + i % 37; };
  auto SubHeight = [](int i) { return 80 + i % 23; };
  auto MainWidth = [](int i) { return kMainWidth + i % 29; };
  auto MainHeight = [](int i) { return kMainHeight + i % 17; };
  kxw::GameSpec game;
  kxw::ScriptWriter s(0, "resize");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), StrArg(kWinTitle, "t"), IntArg(kWinWidth, SubWidth(0)),
                       IntArg(kWinHeight, SubHeight(0))});
  for (int i = 1; i <= kResizes; ++i) {
    s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 1), IntArg(kWinWidth, SubWidth(i)), IntArg(kWinHeight, SubHeight(i))});
    s.Cmd(cmd::kWindow, {IntArg(kWinNumber, 0), IntArg(kWinWidth, MainWidth(i)), IntArg(kWinHeight, MainHeight(i))});
  }
  s.End();
  game.scripts.push_back(std::move(s));
  ASSERT_EQ(Start(game), 0);

  // The frame thread runs the game; this thread is the GUI thread and handles what the resizes cause.
  std::atomic<bool> done{false};
  std::thread frame([&] {
    RunFrames(3);
    done.store(true);
  });
  while (!done.load()) PumpMessages();
  frame.join();
  PumpMessages();

  EXPECT_TRUE(TheFakeNotices.ErrorCodes().empty());
  const WindowRecord* sub = WindowRecordTable.records[1];
  EXPECT_EQ(sub->logical_size.load().width, SubWidth(kResizes));
  EXPECT_EQ(sub->logical_size.load().height, SubHeight(kResizes));
  // A sub-window's size handler keeps its client at the logical size.
  EXPECT_EQ(TheFakeWindowHost.Window(1).geometry.client_width, SubWidth(kResizes));
  EXPECT_EQ(TheFakeWindowHost.Window(1).geometry.client_height, SubHeight(kResizes));
  EXPECT_EQ(MainWindowRecord()->logical_size.load().width, MainWidth(kResizes));
  EXPECT_EQ(MainWindowRecord()->logical_size.load().height, MainHeight(kResizes));
}

}  // namespace
