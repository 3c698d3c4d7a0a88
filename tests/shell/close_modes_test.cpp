// The close box of the main window and of a sub-window in every close mode, through the fake windows:
// which windows remain, whether the engine stops and the run ends, what the scripts see, and the
// confirmation box of mode 1 with both answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/fake/fake_display.h"
#include "platform/fake/fake_notice.h"
#include "platform/fake/fake_window_host.h"
#include "platform/text_sjis.h"
#include "platform/window_host.h"
#include "script/vm/compiled_files.h"
#include "script/vm/stop_flag.h"
#include "shell/message_pump.h"
#include "shell/process_flags.h"
#include "shell/user_settings.h"
#include "shell/window_messages.h"
#include "shell/window_records.h"

namespace {

class CloseModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeWindowHost();
    InstallFakeDisplay();
    InstallFakeNotices();
    std::strcpy(EngineConfig.game_title, "Demo");
    EngineConfig.framed = 1;
  }
  void TearDown() override {
    ResetWindowRecords();
    ResetMessagePump();
    ResetProcessFlags();
    RemoveFakeNotices();
    RemoveFakeDisplay();
    RemoveFakeWindowHost();
    StopFlag.store(0);
  }
  // Fresh windows 0 and 1, a fresh pump and a clear stop flag.
  void OpenWindows() {
    for (int i = 0; i < kWindowCount; ++i) HostWindowDestroy(i);
    ResetWindowRecords();
    ResetMessagePump();
    StopFlag.store(0);
    ASSERT_EQ(CreateWindowRecords(), 0);
    for (int i = 0; i < 2; ++i) {
      WindowRecord* r = WindowRecordTable.records[i];
      r->logical_size.store({32, 24});
      InitWindowRecord(r, "w");
      ASSERT_EQ(CreateGameWindow(r, "test", r->title), 1);
      WindowRecordTable.slot_state[i].store(1);
      HostWindowShow(i, true);
    }
  }
};

TEST_F(CloseModesTest, CloseBoxInEveryMode) {
  struct Case {
    uint8_t mode;
    bool answer_yes;
    bool stays, stops, quits, reported, asked;
  };
  const Case cases[] = {
      {0, false, true, false, false, true, false},   {1, false, true, false, false, false, true},
      {1, true, false, true, true, false, true},     {2, false, false, true, true, false, false},
      {3, false, false, false, false, false, false}, {7, false, false, true, true, false, false},
  };
  for (int32_t window : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("window " + std::to_string(window) + " mode " + std::to_string(c.mode) +
                   (c.answer_yes ? " yes" : ""));
      OpenWindows();
      WindowRecord* r = WindowRecordTable.records[window];
      r->close_mode.store(c.mode);
      TheFakeNotices.answer_yes = c.answer_yes;
      TheFakeNotices.Take();
      FakeUserSystemCommand(window, kSysCommandClose);
      const bool running = PumpMessages();

      EXPECT_EQ(HostWindowExists(window), c.stays);
      EXPECT_EQ(WindowRecordTable.slot_state[window].load(), c.stays ? 1 : -1);
      EXPECT_EQ(StopFlag.load() != 0, c.stops);
      EXPECT_EQ(!running, c.quits);
      EXPECT_EQ(WindowEventFlags.close_request.load(), c.reported ? 1 : 0);
      // The other window is never touched.
      EXPECT_TRUE(HostWindowExists(1 - window));
      EXPECT_EQ(ModalPromptActive.load(), 0);
      const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
      ASSERT_EQ(seen.size(), c.asked ? 1u : 0u);
      if (c.asked) {
        EXPECT_EQ(seen[0].kind, RecordedNotice::kYesNo);
        EXPECT_EQ(seen[0].caption, "Demo");
        EXPECT_EQ(seen[0].text, Utf8ToCp932("終了します。よろしいですか？"));
      }
    }
  }
}

TEST_F(CloseModesTest, QuitRequestClosesWithoutAsking) {
  OpenWindows();
  RequestQuit();
  EXPECT_FALSE(PumpMessages());
  EXPECT_FALSE(HostWindowExists(0));
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_TRUE(TheFakeNotices.Take().empty());
}

TEST_F(CloseModesTest, SystemCommandsReachTheScripts) {
  OpenWindows();
  WindowRecord* main = MainWindowRecord();
  WindowRecord* sub = WindowRecordTable.records[1];
  // The main window's own system-menu item only reports its command.
  EXPECT_EQ(HandleSystemMenuCommand(main, kResetSizeMenuCommand), 0);
  EXPECT_EQ(MenuCommand.load(), 30001);
  // Maximising a sub-window is not allowed by default: reported and swallowed.
  EXPECT_EQ(HandleSystemMenuCommand(sub, kSysCommandMaximize), 0);
  EXPECT_EQ(WindowEventFlags.maximise_request.load(), 2);
  sub->minimise_allowed = 0;
  EXPECT_EQ(HandleSystemMenuCommand(sub, kSysCommandMinimize | 2), 0);
  EXPECT_EQ(WindowEventFlags.minimise_request.load(), 2);
  EXPECT_EQ(HandleSystemMenuCommand(main, kSysCommandMinimize), 1);
  EXPECT_EQ(main->minimised.load(), 1);
}

TEST_F(CloseModesTest, CaptionDoubleClickAsksForFullScreenWhenTheSettingIsOn) {
  OpenWindows();
  HostEvent ev{};
  ev.kind = HostEventKind::kSystemCommand;
  ev.window = 0;
  ev.code = kSysCommandMaximize;
  ev.after_the_fact = 1;
  WindowEventFlags.fullscreen_request.store(0);
  WindowEventFlags.maximise_request.store(0);
  CaptionDoubleClickSwitch = 1;
  EXPECT_EQ(GameWindowMessage(&ev), 1);  // swallowed: the window goes back
  EXPECT_EQ(WindowEventFlags.fullscreen_request.load(), 1);
  EXPECT_EQ(WindowEventFlags.maximise_request.load(), 0);
  // With the setting off the same command maximises as usual.
  WindowEventFlags.fullscreen_request.store(0);
  CaptionDoubleClickSwitch = 0;
  GameWindowMessage(&ev);
  EXPECT_EQ(WindowEventFlags.fullscreen_request.load(), 0);
  EXPECT_EQ(WindowEventFlags.maximise_request.load(), 1);
}

}  // namespace
