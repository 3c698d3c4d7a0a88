// Full screen on the fake display: the mode search, the mode change and its failures, leaving full
// screen (mode, frame, menu, places and sizes back), the sizing border that stays for 20 frames, and
// the screen buffer's limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/cg_record.h"
#include "graphics/cpu_present.h"
#include "graphics/display_geometry.h"
#include "platform/event_pump.h"
#include "platform/fake/fake_display.h"
#include "platform/fake/fake_notice.h"
#include "platform/fake/fake_window_host.h"
#include "platform/text_sjis.h"
#include "script/vm/compiled_files.h"
#include "script/vm/stop_flag.h"
#include "shell/frame_step.h"
#include "shell/full_screen.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "shell/window_records.h"
#include "shell/window_size.h"
#include "support/test_errors.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

// The menu hooks are plain function pointers with no context argument, so what they record has to
// live in globals. SetUp zeroes the two counters, which lets each test count switches from its own
// start.
int g_detaches = 0, g_rebuilds = 0;
bool g_bar_shown = false;
void CountDetach(WindowRecord*) { ++g_detaches; }
void CountRebuild(WindowRecord*, bool) { ++g_rebuilds; }
// A menu is always reported, so the auto-show tests depend on full screen and the cursor row
// alone.
bool HasMenu() { return true; }
// With 20 rows, a cursor at row 5 is over the bar and one at row 300 is below it.
int32_t BarHeight() { return 20; }
void ShowBar(bool shown) { g_bar_shown = shown; }
const FullScreenMenuHooks kCountingMenu = {CountDetach, CountRebuild, HasMenu, BarHeight, ShowBar};

// Each test starts from the same state: a framed 1280x720 window, shown and unscaled, on a
// 1920x1080 desktop of 32-bit depth, with counting hooks in place of the real menu bar.
class FullScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fakes go in before anything else, because the window made by Open at the end of SetUp is
    // created on them.
    InstallFakeWindowHost();
    InstallFakeDisplay();
    InstallFakeNotices();
    ResetErrorReporting();
    StopFlag.store(0);
    EngineConfig.framed = 1;
    ResetUserSettings();
    ResetFrameStep();
    ResetWindowSizeState();
    ResetFullScreen();
    g_detaches = g_rebuilds = 0;
    SetFullScreenMenuHooks(&kCountingMenu);
    ResetTestCgTree(1280, 720);
    ResetDisplayGeometry();
    DisplayGeometry.desktop_width = 1920;
    DisplayGeometry.desktop_height = 1080;
    // The depth decides which display modes count: the 16-bit entries in the tables below are
    // passed over because of this 32.
    DisplayGeometry.colour_depth = DisplayGeometry.fullscreen_depth = 32;
    ASSERT_EQ(CreateWindowRecords(), 0);
    main_ = MainWindowRecord();
    Open(1280, 720);
  }
  void TearDown() override {
    ResetWindowRecords();
    ClearTestCgTree();
    // Some tests end with a null buffer, which std::free accepts. Clearing the struct afterwards
    // keeps the next test from seeing a freed pointer.
    std::free(ScreenBuffer.pixels);
    ScreenBuffer = {};
    ResetFullScreen();
    ResetWindowSizeState();
    ResetFrameStep();
    ResetUserSettings();
    RemoveFakeNotices();
    RemoveFakeDisplay();
    RemoveFakeWindowHost();
    ResetErrorReporting();
  }
  // Output and draw size both start equal to the logical size. They are set before the last call
  // because the screen buffer is allocated from the draw size.
  void Open(int32_t w, int32_t h) {
    main_->logical_size.store({w, h});
    main_->shown = 1;
    InitWindowRecord(main_, "full");
    ASSERT_EQ(CreateGameWindow(main_, "test", main_->title), 1);
    WindowRecordTable.slot_state[0].store(1);
    HostWindowShow(0, true);
    PumpEvents();
    DisplayGeometry.output_width = DisplayGeometry.draw_width = w;
    DisplayGeometry.output_height = DisplayGeometry.draw_height = h;
    AllocScreenBufferForDrawSize();
  }
  // Replaces the whole monitor list with one entry. The fake's lock is a plain std::mutex, so none
  // of these helpers may be called while a test already holds it.
  static void Monitor(DisplayRect r, std::vector<DisplayMode> modes) {
    std::lock_guard<std::mutex> g(TheFakeDisplay.lock);
    TheFakeDisplay.monitors = {r};
    TheFakeDisplay.modes = std::move(modes);
  }
  // Returns a copy, so the caller can look at it after the lock is let go. Changes pile up over a
  // test, which is why the tests look at the last one.
  static std::vector<FakeDisplay::Change> Changes() {
    std::lock_guard<std::mutex> g(TheFakeDisplay.lock);
    return TheFakeDisplay.changes;
  }
  // The fake's monitor takes on the size of the mode that was set, so its width tells whether the
  // desktop mode is in force (1920) or the game's (1280).
  static DisplayRect FirstMonitor() {
    std::lock_guard<std::mutex> g(TheFakeDisplay.lock);
    return TheFakeDisplay.monitors.at(0);
  }
  WindowRecord* main_ = nullptr;
};

// The first three are 16:9 and the last is 4:3. For a 1280x720 game on a 16:9 monitor the smallest
// fitting mode is 1280x720 itself.
const std::vector<DisplayMode> kWideModes = {{1920, 1080, 32}, {1600, 900, 32}, {1280, 720, 32}, {1024, 768, 32}};

TEST_F(FullScreenTest, TheSearchChoosesTheSmallestModeOfTheMonitorsAspectThatHoldsTheGame) {
  struct Case {
    const char* what;
    uint8_t search;
    DisplayRect monitor;
    std::vector<DisplayMode> modes;
    int32_t want_w, want_h;  // output size and the mode set
    // In the table 2 goes with an output of the game's own aspect, and 1 with a picture fitted to
    // the output's width.
    uint8_t want_fit;
    int32_t want_draw_w, want_draw_h;
  };
  // In the 4:3 case the two 16:9 modes are passed over although both hold the game, leaving
  // 1600x1200. The picture is then scaled by 1600 / 1280 = 1.25, so 720 rows become 900 and the
  // draw height is less than the output height.
  const Case cases[] = {
      {"16:9, search on: 1280x720 over 1920x1080", 1, {0, 0, 1920, 1080}, kWideModes, 1280, 720, 2, 1280, 720},
      {"16:9, search off: the monitor's size", 0, {0, 0, 1920, 1080}, kWideModes, 1920, 1080, 2, 1920, 1080},
      {"a mode of another depth is passed over",
       1,
       {0, 0, 1920, 1080},
       {{1920, 1080, 32}, {1280, 720, 16}},
       1920,
       1080,
       2,
       1920,
       1080},
      {"4:3 monitor, 16:9 game: the monitor's size, fitted to the width",
       1,
       {0, 0, 1600, 1200},
       {{1600, 1200, 32}, {1280, 720, 32}, {1920, 1080, 32}},
       1600,
       1200,
       1,
       1600,
       900},
      {"modes with a side of 0 are no modes",
       1,
       {0, 0, 1920, 1080},
       {{0, 0, 32}, {1920, 0, 32}, {1920, 1080, 32}},
       1920,
       1080,
       2,
       1920,
       1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Monitor(c.monitor, c.modes);
    DisplayModeSearch = c.search;
    ScalingMode = 1;
    // The switch returns 1 when the state changed, 0 when it was already as asked, and -1 when the
    // change failed.
    ASSERT_EQ(SetFullScreen(true), 1);
    EXPECT_EQ(WindowSizeState.fullscreen.load(), 1);
    EXPECT_EQ(DisplayGeometry.output_width, c.want_w);
    EXPECT_EQ(DisplayGeometry.output_height, c.want_h);
    EXPECT_EQ(FullscreenFitMode, c.want_fit);
    EXPECT_EQ(DisplayGeometry.draw_width, c.want_draw_w);
    EXPECT_EQ(DisplayGeometry.draw_height, c.want_draw_h);
    ASSERT_FALSE(Changes().empty());
    EXPECT_EQ(Changes().back().mode.width, c.want_w);
    EXPECT_EQ(Changes().back().mode.height, c.want_h);
    // The frameless window covers the monitor in its new mode, and the cursor sits at its centre.
    const FakeWindow w = TheFakeWindowHost.Window(0);
    // Masked, because the frame bit is what matters here; other style bits are left unchecked.
    EXPECT_EQ(w.style & kHostStyleFrame, 0u);
    EXPECT_EQ(w.geometry.x, c.monitor.x);
    EXPECT_EQ(w.geometry.client_width, c.want_w);
    EXPECT_EQ(w.geometry.client_height, c.want_h);
    // For the first case this is 0 + 1280 / 2 = 640: the centre follows the new mode's width, not
    // the desktop's 1920.
    EXPECT_EQ(TheFakeWindowHost.cursor_x, c.monitor.x + c.want_w / 2);
    EXPECT_EQ(SetFullScreen(true), 0);
    ASSERT_EQ(SetFullScreen(false), 1);
    EXPECT_EQ(FirstMonitor().width, c.monitor.width);  // the desktop's mode is back
    EXPECT_EQ(TakeError(), 0);
  }
}

TEST_F(FullScreenTest, LeavingRestoresModeFrameMenuPlacesAndSizes) {
  Monitor({0, 0, 1920, 1080}, kWideModes);
  // A copy taken before the switch, to compare the window's place with after the return.
  const FakeWindow before = TheFakeWindowHost.Window(0);
  ASSERT_EQ(SetFullScreen(true), 1);
  // Each switch, in or out, detaches the menu once and rebuilds it once, so both counters stand at
  // 2 after the return.
  EXPECT_EQ(g_detaches, 1);
  EXPECT_EQ(g_rebuilds, 1);
  EXPECT_EQ(FirstMonitor().width, 1280);
  {
    std::lock_guard<std::mutex> g(TheFakeDisplay.lock);
    EXPECT_EQ(TheFakeDisplay.placement_saves, 1);
  }
  PumpEvents();
  ASSERT_EQ(SetFullScreen(false), 1);
  PumpEvents();
  EXPECT_EQ(WindowSizeState.fullscreen.load(), 0);
  EXPECT_EQ(FirstMonitor().width, 1920);
  EXPECT_EQ(g_detaches, 2);
  EXPECT_EQ(g_rebuilds, 2);
  {
    std::lock_guard<std::mutex> g(TheFakeDisplay.lock);
    EXPECT_EQ(TheFakeDisplay.placement_restores, 1);
  }
  EXPECT_EQ(DisplayGeometry.output_width, 1280);
  EXPECT_EQ(DisplayGeometry.draw_height, 720);
  EXPECT_EQ(DisplayGeometry.desktop_width, 1920);
  // 4 * 1280 * 720 = 3686400 for the picture, plus 5120 for one more row and 4 for one more pixel,
  // gives 3691524.
  EXPECT_EQ(ScreenBuffer.size, size_t{4} * 1280 * 720 + 4 * 1280 + 4);
  const FakeWindow after = TheFakeWindowHost.Window(0);
  EXPECT_EQ(after.geometry.x, before.geometry.x);
  EXPECT_EQ(after.geometry.y, before.geometry.y);
  EXPECT_EQ(after.geometry.client_width, 1280);
  // The sizing border stays while the frame settles, then goes (the game is not resizable).
  EXPECT_EQ(after.style, kHostStyleFrame | kHostStyleResizable);
  EXPECT_EQ(FrameStyleCountdown, 20);
  // No frame step runs here, so the countdown is done by hand. These 19 passes take it from 20 to
  // 1 and the border must still be there; the pass after the loop reaches 0 and drops it. The test
  // for > 0 keeps a finished countdown from going below zero.
  for (int i = 0; i < 19; ++i) {
    if (FrameStyleCountdown > 0 && --FrameStyleCountdown == 0) DropSizingBorderAfterSwitch();
  }
  EXPECT_EQ(TheFakeWindowHost.Window(0).style, kHostStyleFrame | kHostStyleResizable);
  if (FrameStyleCountdown > 0 && --FrameStyleCountdown == 0) DropSizingBorderAfterSwitch();
  EXPECT_EQ(TheFakeWindowHost.Window(0).style, kHostStyleFrame);
  // A resizable game keeps its border.
  ResizableWindow = 1;
  // The border was dropped just above, so it is put back by hand to see that the call now leaves
  // it.
  HostWindowSetStyle(0, kHostStyleFrame | kHostStyleResizable);
  DropSizingBorderAfterSwitch();
  EXPECT_EQ(TheFakeWindowHost.Window(0).style, kHostStyleFrame | kHostStyleResizable);
}

TEST_F(FullScreenTest, LeavingGivesBackTheStyleTheWindowHadBefore) {
  struct Case {
    const char* what;
    uint32_t before;
    uint32_t settling;  // while the frame settles
  };
  // The sizing border is added while settling when the window had a frame before. A frameless
  // window never gets one, so its style is right at once.
  const Case cases[] = {
      {"frameless: no frame and no sizing border", kHostStyleNoTaskbar, kHostStyleNoTaskbar},
      {"no maximise box: still none", kHostStyleFrame | kHostStyleNoMaximizeBox,
       kHostStyleFrame | kHostStyleNoMaximizeBox | kHostStyleResizable},
  };
  Monitor({0, 0, 1920, 1080}, kWideModes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostWindowSetStyle(0, c.before);
    ASSERT_EQ(SetFullScreen(true), 1);
    EXPECT_EQ(TheFakeWindowHost.Window(0).style & kHostStyleFrame, 0u);
    ASSERT_EQ(SetFullScreen(false), 1);
    EXPECT_EQ(TheFakeWindowHost.Window(0).style, c.settling);
    // Runs the whole countdown out, whatever it stands at; if it is already 0 the loop does
    // nothing and the style must match as it is.
    while (FrameStyleCountdown > 0) {
      if (--FrameStyleCountdown == 0) DropSizingBorderAfterSwitch();
    }
    EXPECT_EQ(TheFakeWindowHost.Window(0).style, c.before);
  }
}

TEST_F(FullScreenTest, AFailedChangeEndsWindowedWithTheWindowedSizes) {
  struct Case {
    const char* what;
    bool refuse;
    std::vector<DisplayMode> modes;
    int32_t want_error;
    bool want_notice;
  };
  // The first case finds a mode but the display rejects it. In the second the sole mode has 16
  // bits, so nothing matches the 1920x1080 output at 32 bits and the player gets a notice instead
  // of an error.
  const Case cases[] = {
      {"refused: error 105210 with severity 0, no notice", true, kWideModes, 105210, false},
      {"no mode of the output size: the notice", false, {{1280, 720, 16}}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Monitor({0, 0, 1920, 1080}, c.modes);
    {
      std::lock_guard<std::mutex> g(TheFakeDisplay.lock);
      // Set in every case, so the refusal of the first does not carry over into the second.
      TheFakeDisplay.refuse_changes = c.refuse;
    }
    EXPECT_EQ(SetFullScreen(true), -1);
    EXPECT_EQ(WindowSizeState.fullscreen.load(), 0);
    // A failed switch must not stop the game, so the stop flag stays clear.
    EXPECT_EQ(StopFlag.load(), 0);
    // The window keeps nothing of the full-screen picture.
    EXPECT_EQ(DisplayGeometry.output_width, 1280);
    EXPECT_EQ(DisplayGeometry.output_height, 720);
    EXPECT_EQ(DisplayGeometry.draw_width, 1280);
    EXPECT_EQ(DisplayGeometry.draw_height, 720);
    EXPECT_EQ(ScreenBuffer.size, size_t{4} * 1280 * 720 + 4 * 1280 + 4);
    EXPECT_NE(TheFakeWindowHost.Window(0).style & kHostStyleFrame, 0u);
    EXPECT_EQ(TheFakeWindowHost.Window(0).geometry.client_width, 1280);
    // Taking the notices also empties the fake's list, so each case sees just its own.
    const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
    bool notice = false;
    int32_t error = 0;
    for (const RecordedNotice& n : seen) {
      if (n.kind == RecordedNotice::kNotice) {
        notice = true;
        EXPECT_EQ(n.caption, "");
        // The recorded text is in code page 932 while this source is UTF-8, hence the conversion.
        // The size named is the output size that was tried, not the game's 1280x720.
        EXPECT_EQ(n.text, Utf8ToCp932("PC環境が 1920 x 1080 解像度でのフルスクリーンに対応していません。"));
      }
      if (n.kind == RecordedNotice::kErrorDialog && error == 0) error = n.code;
    }
    EXPECT_EQ(notice, c.want_notice);
    EXPECT_EQ(error, c.want_error);
    ResetErrorReporting();
  }
}

TEST_F(FullScreenTest, NoMonitorToFillIsRefusedWithoutACrash) {
  // No monitor at all, one with both sides 0, and one with a width but no height: a single zero
  // side is enough to refuse.
  const std::vector<std::vector<DisplayRect>> lists = {{}, {{0, 0, 0, 0}}, {{0, 0, 1920, 0}}};
  for (const std::vector<DisplayRect>& monitors : lists) {
    SCOPED_TRACE(monitors.size());
    {
      std::lock_guard<std::mutex> g(TheFakeDisplay.lock);
      TheFakeDisplay.monitors = monitors;
    }
    EXPECT_EQ(SetFullScreen(true), -1);
    EXPECT_EQ(WindowSizeState.fullscreen.load(), 0);
    EXPECT_EQ(DisplayGeometry.output_width, 1280);
    // The refusal comes before the display is asked for any mode, so the desktop is never touched.
    EXPECT_TRUE(Changes().empty());
  }
}

TEST_F(FullScreenTest, TheMonitorOfTheWindowIsTheOneNearestItsCentre) {
  {
    std::lock_guard<std::mutex> g(TheFakeDisplay.lock);
    // The second monitor lies to the right of the first, covering columns 1920 to 3199. The third
    // has no size; it is still counted but must not be chosen.
    TheFakeDisplay.monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}, {0, 0, 0, 0}};
  }
  // With its left edge at 2000 and a width of at least 1280, the window has its centre near column
  // 2640, inside monitor 1.
  HostWindowMove(0, 2000, 100);
  EnumMonitorRects();
  EXPECT_EQ(MonitorRects.count, 3);
  EXPECT_EQ(FindWindowMonitor(), 1);
  ASSERT_EQ(SetFullScreen(true), 1);
  EXPECT_EQ(DisplayGeometry.desktop_width, 1280);
  // The window goes to the monitor's own left edge, not to column 0 of the desktop.
  EXPECT_EQ(TheFakeWindowHost.Window(0).geometry.x, 1920);
  ASSERT_FALSE(Changes().empty());
  EXPECT_EQ(Changes().back().monitor, 1);
}

TEST_F(FullScreenTest, TheMenuBarShowsNearTheTopInFullScreenOnly) {
  Monitor({0, 0, 1920, 1080}, kWideModes);
  ObjectTreeNode* root = AddTestCgFolder("W0", 1, 1280, 720);
  main_->root_cg = root;
  ASSERT_EQ(SetFullScreen(true), 1);
  PumpEvents();
  MenuBarShown = 0;
  // The row is set in both places the cursor is kept: the window record's picture position and the
  // host's real position. Row 5 lies within the 20 rows of the bar.
  main_->cursor_y.store(5);
  TheFakeWindowHost.cursor_x = 100;
  TheFakeWindowHost.cursor_y = 5;
  FullscreenMenuBarAutoShow();
  EXPECT_TRUE(g_bar_shown);
  EXPECT_EQ(MenuBarShown, 1);
  // Over the bar the picture's cursor stays where it was; the real one has moved down.
  TheFakeWindowHost.cursor_y = 300;
  // Cleared first, so that the mark found afterwards can come from hiding the bar alone.
  CgRecordOf(root)->needs_redraw = 0;
  FullscreenMenuBarAutoShow();
  EXPECT_FALSE(g_bar_shown);
  EXPECT_EQ(MenuBarShown, 0);
  EXPECT_EQ(CgRecordOf(root)->needs_redraw, 1);
  // The dirty area's right edge is inclusive: 1280 columns end at 1279, so the redraw spans the
  // full width.
  EXPECT_EQ(CgRecordOf(root)->dirty.right, 1279);
  // Outside full screen the bar is hidden.
  ASSERT_EQ(SetFullScreen(false), 1);
  // The bar is forced to look shown, so the call has something to hide and an unchanged state
  // cannot pass.
  g_bar_shown = true;
  MenuBarShown = 1;
  FullscreenMenuBarAutoShow();
  EXPECT_FALSE(g_bar_shown);
  EXPECT_EQ(MenuBarShown, 0);
}

TEST_F(FullScreenTest, ShutdownInFullScreenPutsTheDesktopModeBack) {
  Monitor({0, 0, 1920, 1080}, kWideModes);
  ASSERT_EQ(SetFullScreen(true), 1);
  EXPECT_EQ(FirstMonitor().width, 1280);
  // The stop flag is raised before leaving, as at shutdown; with it clear, leaving would rebuild
  // the menu and the counter would reach 2.
  StopFlag.store(1);
  LeaveFullScreenAtShutdown();
  EXPECT_EQ(FirstMonitor().width, 1920);
  EXPECT_EQ(WindowSizeState.fullscreen.load(), 0);
  EXPECT_EQ(g_rebuilds, 1);  // no menu is built while stopping
}

TEST_F(FullScreenTest, TheScreenBufferRefusesSidesAbove8192AndKeepsAnUnchangedDrawSize) {
  // The fixture's 1280x720 buffer. Getting the same pointer back shows that nothing was allocated
  // again.
  uint8_t* kept = ScreenBuffer.pixels;
  ScalingMode = 0;
  EXPECT_EQ(AllocScreenBuffer(1280, 720, 1920, 1080), 0);
  EXPECT_EQ(ScreenBuffer.pixels, kept);
  EXPECT_EQ(TakeError(), 0);
  // One side past the limit by one, then the other, then both far past it: 100000 * 100000 pixels
  // would not fit a 32-bit product.
  for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{8193, 10}, {10, 8193}, {100000, 100000}}) {
    SCOPED_TRACE(h);
    ReallocScreenBuffer(w, h);
    // A refused size leaves no buffer at all, not the earlier one, so code that draws has to
    // expect null.
    EXPECT_EQ(ScreenBuffer.pixels, nullptr);
    EXPECT_EQ(TakeError(), 100010);
  }
  // Under the presentation lock the report waits until the lock is let go.
  DeferScreenBufferReports(true);
  ReallocScreenBuffer(10, 9000);
  DeferScreenBufferReports(false);
  // Ending the deferral reports nothing by itself; the waiting report comes out when it is asked
  // for below.
  EXPECT_EQ(TakeError(), 0);
  ReportScreenBufferFault();
  EXPECT_EQ(TakeError(), 100010);
  // The report was used up by the first call, so one refused allocation gives one error however
  // often this is called.
  ReportScreenBufferFault();
  EXPECT_EQ(TakeError(), 0);
}

}  // namespace
