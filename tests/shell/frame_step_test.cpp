// One frame step as a whole: nothing runs while the quit box is open, a movie that owns the screen
// and a skipped frame leave composition (and the dirty state) for later, a late frame makes the next
// one skip, the first frame shows the main window only when it is to be shown, and in frame-thread
// mode a repaint asked for by the GUI thread makes the next frame compose again.
#include <gtest/gtest.h>

#include "graphics/blend_tables.h"
#include "graphics/cg_record.h"
#include "graphics/dirty_areas.h"
#include "graphics/pixel_kernels.h"
#include "platform/clock.h"
#include "platform/fake/fake_clock.h"
#include "platform/gui_pump.h"
#include "platform/window_host.h"
#include "script/vm/stop_flag.h"
#include "shell/frame_pacing.h"
#include "shell/frame_step.h"
#include "shell/process_flags.h"
#include "shell/user_settings.h"
#include "shell/window_messages.h"
#include "shell/window_records.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

class FrameStepTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(GuiStart("frame_step_test")); }
  static void TearDownTestSuite() { GuiStop(); }
  void SetUp() override {
    InstallPixelKernels(1);
    FillBlendTables();
    StopFlag.store(0);
    ResetUserSettings();
    ResetFrameStep();
    ResetFrameClock();
    ResetProcessFlags();
    InstallFakeClock(1000);
    ResetTestCgTree(8, 8);
    ASSERT_EQ(CreateWindowRecords(), 0);
    main_ = MainWindowRecord();
    main_->logical_size.store({8, 8});
    InitWindowRecord(main_, "frame");
    ASSERT_EQ(CreateGameWindow(main_, "test", main_->title), 1);
    WindowRecordTable.slot_state[0].store(1);
    main_->shown = 1;
    w0_ = AddTestCgFolder("W0", 1, 8, 8);
    main_->root_cg = w0_;
    child_ = AddTestCg("W0/a", 1, 8, 8, kRed);
    Change(kRed);
  }
  void TearDown() override {
    for (int i = 0; i < kWindowCount; ++i) HostWindowDestroy(i);
    GuiPumpOnce();
    ResetWindowRecords();
    ClearTestCgTree();
    RemoveFakeClock();
    ResetFrameStep();
    ResetFrameClock();
    ResetProcessFlags();
    ResetUserSettings();
  }
  // The child takes a new colour, marked dirty as the drawing commands mark it.
  void Change(uint32_t colour) {
    FillCgPixels(CgRecordOf(child_), [&](int32_t, int32_t) { return colour; });
    MarkCgDirtyUpward(child_);
  }
  uint32_t Shown() const { return CgPixel(CgRecordOf(w0_), 3, 3); }
  // A frame that ends on time (pacing sleeps on the fake clock).
  int8_t OnTimeFrame() {
    ResetPacingBaseTime();
    return RunFrame();
  }
  WindowRecord* main_ = nullptr;
  ObjectTreeNode* w0_ = nullptr;
  ObjectTreeNode* child_ = nullptr;
};

TEST_F(FrameStepTest, NothingRunsWhileTheQuitBoxIsOpen) {
  FrameStyleCountdown = 5;
  ModalPromptActive.store(1);
  EXPECT_EQ(RunFrame(), 0);
  ModalPromptActive.store(0);
  EXPECT_EQ(FrameStyleCountdown, 5);
  EXPECT_EQ(FirstFrameDone, 0);
  EXPECT_EQ(Shown(), 0u);  // not composed
  EXPECT_EQ(CgRecordOf(w0_)->needs_redraw, 1);
  EXPECT_EQ(OnTimeFrame(), 0);
  EXPECT_EQ(FrameStyleCountdown, 4);
  EXPECT_EQ(Shown(), kRed);
  EXPECT_EQ(CgRecordOf(w0_)->needs_redraw, 0);
}

TEST_F(FrameStepTest, AMovieThatOwnsTheScreenLeavesCompositionForLater) {
  struct Case {
    uint8_t backend;
    uint32_t mci_open;
    uint8_t graph_playing;
    bool owns;
  };
  const Case cases[] = {
      {0, 1, 0, true}, {0, 0, 1, false}, {1, 0, 1, true}, {1, 1, 0, false}, {2, 0, 0, true},
  };
  uint32_t colour = kBlue;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.backend) << " " << c.mci_open << " " << int(c.graph_playing));
    MovieBackend = c.backend;
    MovieScreen.mci_open.store(c.mci_open);
    MovieScreen.graph_playing.store(c.graph_playing);
    const uint32_t before = Shown();
    Change(colour);
    EXPECT_EQ(OnTimeFrame(), 0);
    EXPECT_EQ(Shown(), c.owns ? before : colour);
    EXPECT_EQ(CgRecordOf(w0_)->needs_redraw, c.owns ? 1 : 0);  // the dirty state waits for the movie's end
    // The movie ends (an unknown back end never lets go of the screen: back to the default one).
    MovieBackend = 1;
    MovieScreen.mci_open.store(0);
    MovieScreen.graph_playing.store(0);
    EXPECT_EQ(OnTimeFrame(), 0);
    EXPECT_EQ(Shown(), colour);
    colour = colour == kBlue ? kRed : kBlue;
  }
}

TEST_F(FrameStepTest, ALateFrameMakesTheNextOneSkipDrawing) {
  for (bool skipping : {true, false}) {
    SCOPED_TRACE(skipping);
    FrameClock.frame_skip = skipping ? 1 : 0;
    // This frame ends 100 ms into a 16 ms period: late, not forgiven.
    FrameClock.base_time.store(NowMs() - 100);
    Change(kBlue);
    EXPECT_EQ(RunFrame(), 0);
    EXPECT_EQ(Shown(), kBlue);
    EXPECT_EQ(SkipThisFrame, skipping ? 1 : 0);
    // The next frame composes nothing when it skips; what changed meanwhile stays dirty and is
    // composed by the frame after it.
    Change(kRed);
    EXPECT_EQ(OnTimeFrame(), 0);
    EXPECT_EQ(Shown(), skipping ? kBlue : kRed);
    EXPECT_EQ(SkipThisFrame, 0);
    EXPECT_EQ(OnTimeFrame(), 0);
    EXPECT_EQ(Shown(), kRed);
  }
}

TEST_F(FrameStepTest, TheFirstFrameShowsTheMainWindowOnlyWhenItIsToBeShown) {
  for (int8_t shown : {0, 2, 1}) {
    SCOPED_TRACE(int(shown));
    ResetFrameStep();
    HostWindowShow(0, false);
    main_->shown = shown;
    EXPECT_EQ(OnTimeFrame(), 0);
    EXPECT_EQ(FirstFrameDone, 1);
    GuiPumpOnce();
    EXPECT_EQ(HostWindowShown(0), shown == 1);
    // Only the first frame shows it.
    HostWindowShow(0, false);
    EXPECT_EQ(OnTimeFrame(), 0);
    EXPECT_FALSE(HostWindowShown(0));
  }
}

TEST_F(FrameStepTest, AGuiRepaintInFrameThreadModeMakesTheNextFrameCompose) {
  FrameThreadMode = 1;
  FirstFrameDone = 1;  // no first show, whose activation would ask for a repaint of its own
  EXPECT_EQ(OnTimeFrame(), 0);
  ASSERT_EQ(CgRecordOf(w0_)->needs_redraw, 0);
  // The window system asks for a repaint on the GUI thread; the frame step serves it.
  RepaintWindow(main_);
  EXPECT_EQ(CgRecordOf(w0_)->needs_redraw, 0);  // handed over, not done here
  EXPECT_EQ(OnTimeFrame(), 0);
  EXPECT_EQ(CgRecordOf(w0_)->needs_redraw, 1);  // the redraw mark survives the frame that served it
  EXPECT_EQ(OnTimeFrame(), 0);
  EXPECT_EQ(CgRecordOf(w0_)->needs_redraw, 0);  // and the next frame composed
}

}  // namespace
