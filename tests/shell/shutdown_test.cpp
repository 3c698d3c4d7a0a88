// Shutdown ends every thread that start-up began: after a quit request, after a close from outside
// that never raised the stop flag, and (at once) after a start-up that started nothing. It releases
// the movies, the Flash window and the text styles' fonts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "graphics/font_table.h"
#include "graphics/glyph_draw.h"
#include "graphics/pixel_workers.h"
#include "platform/clock.h"
#include "platform/fake/fake_child_windows.h"
#include "platform/fake/fake_flash.h"
#include "platform/fake/fake_fonts.h"
#include "platform/fake/fake_movie.h"
#include "platform/fake/fake_notice.h"
#include "platform/flash.h"
#include "platform/termination_signal.h"
#include "platform/window_host.h"
#include "script/vm/stop_flag.h"
#include "shell/frame_pacing.h"
#include "shell/frame_step.h"
#include "shell/frame_thread.h"
#include "shell/main_loop.h"
#include "shell/message_pump.h"
#include "shell/process_flags.h"
#include "shell/shutdown.h"
#include "shell/sound_start.h"
#include "shell/startup.h"
#include "shell/window_records.h"
#include "sound/flash_state.h"
#include "sound/movie_devices.h"
#include "sound/movie_state.h"
#include "sound/sound_lock.h"

namespace {

class ShutdownTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetFrameThread();
    ResetSoundStart();
    ResetMessagePump();
    ResetProcessFlags();
    ResetFrameStep();
    ResetFrameClock();
    ResetWindowRecords();
    StartupProgress = {};
    StopFlag.store(0);
  }
  // What start-up leaves behind in frame-thread mode: the main window and every thread.
  static void StartEverything(bool frame_thread) {
    ASSERT_EQ(CreateWindowRecords(), 0);
    WindowRecord* main = MainWindowRecord();
    main->logical_size.store({64, 48});
    InitWindowRecord(main, "test");
    WindowRecordTable.slot_state[0].store(1);
    ASSERT_EQ(CreateGameWindow(main, "test", main->title), 1);
    ASSERT_EQ(StartPixelWorkers(2), 0);
    StartupProgress.pixel_workers_started = 1;
    ASSERT_EQ(StartSoundThread(), 0);
    FrameThreadMode = frame_thread ? 1 : 0;
    if (frame_thread) { ASSERT_EQ(StartFrameThread(), 0); }
  }
  static void ExpectEverythingEnded() {
    EXPECT_EQ(StopFlag.load(), 1);
    EXPECT_EQ(ReadThreadState(&SoundThreadState), kThreadEnded);
    EXPECT_NE(ReadThreadState(&FrameThreadState), kThreadRunning);
    EXPECT_EQ(WorkerThreadCount, 0);
    EXPECT_EQ(StartupProgress.pixel_workers_started, 0);
  }
};

TEST_F(ShutdownTest, AQuitRequestEndsTheLoopAndShutdownEndsEveryThread) {
  for (bool frame_thread : {false, true}) {
    SCOPED_TRACE(frame_thread);
    Reset();
    StartEverything(frame_thread);
    // A quit requested from another thread while the loop runs, as the scripts' end does.
    std::thread requester([] {
      SleepMs(50);
      RequestQuit();
    });
    RunMainLoop();
    requester.join();
    EXPECT_EQ(RunningFlag.load(), 0);
    EXPECT_EQ(MainWindowRecord()->close_mode.load(), kCloseQuit);
    EXPECT_EQ(WindowRecordTable.slot_state[0].load(), -1);
    EXPECT_EQ(QuitMessageCode(), 0);
    Shutdown();
    ExpectEverythingEnded();
    if (frame_thread) { EXPECT_EQ(ReadThreadState(&FrameThreadState), kThreadEnded); }
  }
}

TEST_F(ShutdownTest, ACloseFromOutsideEndsTheThreadsToo) {
  StartEverything(true);
  std::thread closer([] {
    SleepMs(30);
    PostWindowClose(0);
  });
  RunMainLoop();
  closer.join();
  // The close did not raise the stop flag: the frame thread still runs until shutdown raises it.
  EXPECT_EQ(StopFlag.load(), 0);
  EXPECT_EQ(ReadThreadState(&FrameThreadState), kThreadRunning);
  Shutdown();
  ExpectEverythingEnded();
  EXPECT_EQ(ReadThreadState(&FrameThreadState), kThreadEnded);
}

TEST_F(ShutdownTest, AMainWindowThatClosesAloneLeavesTheLoopRunningUntilAQuit) {
  for (bool frame_thread : {false, true}) {
    SCOPED_TRACE(frame_thread);
    Reset();
    StartEverything(frame_thread);
    MainWindowRecord()->close_mode.store(kCloseWindow);
    PostWindowClose(0);
    EXPECT_TRUE(PumpMessages());
    EXPECT_EQ(WindowRecordTable.slot_state[0].load(), -1);
    EXPECT_TRUE(PumpMessages());  // the run goes on without a window
    // A later quit (the scripts' end, from the thread that runs the frames) still ends the run
    // although no window is left to close.
    std::thread requester([] { RequestQuit(); });
    requester.join();
    RunMainLoop();
    EXPECT_EQ(RunningFlag.load(), 0);
    EXPECT_EQ(QuitMessageCode(), 0);
    Shutdown();
    ExpectEverythingEnded();
  }
}

TEST_F(ShutdownTest, ATerminationSignalQuitsWithoutAsking) {
  // Close mode 1 would ask first (and here be answered No); a signal quits at once, with the usual
  // exit code.
  InstallFakeNotices();
  TheFakeNotices.answer_yes = false;
  StartEverything(false);
  MainWindowRecord()->close_mode.store(kCloseConfirm);
  RaiseTerminationSignal();
  RunMainLoop();
  EXPECT_TRUE(TheFakeNotices.Take().empty());
  RemoveFakeNotices();
  EXPECT_EQ(RunningFlag.load(), 0);
  EXPECT_EQ(WindowRecordTable.slot_state[0].load(), -1);
  EXPECT_EQ(QuitMessageCode(), 0);
  EXPECT_FALSE(TerminationSignalPending());
  Shutdown();
  ExpectEverythingEnded();
}

TEST_F(ShutdownTest, MoviesTheFlashWindowAndTextStyleFontsAreReleased) {
  InstallFakeMovies();
  InstallFakeChildWindows();
  InstallFakeFlash();
  InstallFakeFonts();
  ASSERT_EQ(EnumerateFonts(), 0);
  // A glyph gives slot 0 its font and bitmap.
  int32_t advance = 0, height = 0;
  RasteriseGlyph(reinterpret_cast<const uint8_t*>("A"), 1, 20, 20, 0, 0, &advance, &height);
  ASSERT_NE(TextStyleSlots[0].font, nullptr);
  // Both back ends' movies, and a Flash window with its control.
  const MovieVideoPlacement place = ClipMovieToClient({0, 0, 64, 48}, 640, 480);
  ASSERT_EQ(PlayDirectShowMovie("/tmp/a.y4m", place, 256), 0);
  ASSERT_EQ(OpenMciMovie("/tmp/b.y4m", place), 1);
  FlashState.window.store(HostChildCreate(0, {0, 0, 64, 48}));
  int32_t total = 0;
  FlashState.control = FlashCreateControl(FlashState.window.load(), "/tmp/c.swf", &total);
  ASSERT_NE(FlashState.control, 0u);
  FlashState.control_count = 1;
  ASSERT_EQ(TheFakeChildWindows.Existing().size(), 3u);

  Shutdown();
  EXPECT_EQ(TheFakeMovies.OpenCount(), 0);
  EXPECT_TRUE(TheFakeChildWindows.Existing().empty());
  EXPECT_TRUE(TheFakeFlash.Controls()[0].released);
  EXPECT_EQ(FlashState.control_count, 0);
  EXPECT_EQ(FlashState.window.load(), 0);
  EXPECT_EQ(TextStyleSlots[0].font, nullptr);
  EXPECT_EQ(TextStyleSlots[0].bits, nullptr);
  EXPECT_EQ(TheFakeFonts.closes, 1);

  ResetFontTable();
  ResetFlashState();
  ResetMovieState();
  RemoveFakeFonts();
  RemoveFakeFlash();
  RemoveFakeChildWindows();
  RemoveFakeMovies();
}

TEST_F(ShutdownTest, ShutdownAfterAFailedStartUpReturnsAtOnce) {
  // Nothing was started: no thread state to wait for, no workers to join.
  const auto start = std::chrono::steady_clock::now();
  Shutdown();
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(ReadThreadState(&SoundThreadState), kThreadNotStarted);
  EXPECT_EQ(ReadThreadState(&FrameThreadState), kThreadNotStarted);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
