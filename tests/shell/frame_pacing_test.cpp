// Frame pacing against a fake clock: the fractional cadence, skipping after late frames, the
// forgiveness of long stalls, load resets and the clock's 32-bit wrap.
#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_clock.h"
#include "shell/frame_pacing.h"

namespace {

class FramePacingTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(1000); }
  void TearDown() override {
    RemoveFakeClock();
    ResetFrameClock();
  }
  // A fresh clock at `start` whose first frame is on time.
  void Start(uint32_t start) {
    ResetFrameClock();
    InstallFakeClock(start);
    ResetPacingBaseTime();
  }
  // One instant frame: how long pacing slept, and its skip decision.
  uint32_t Frame(uint8_t* skip = nullptr) {
    const uint64_t before = TheFakeClock.slept.load();
    const uint8_t s = WaitFrameTiming();
    if (skip) *skip = s;
    return static_cast<uint32_t>(TheFakeClock.slept.load() - before);
  }
  // Runs on-time frames until the accumulator has no fraction left over from a stall test.
  void Steady(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
  }
};

TEST_F(FramePacingTest, SixtyFramesFollowTheFractionalCadence) {
  std::vector<uint32_t> periods;
  uint32_t total = 0;
  for (int i = 0; i < 60; ++i) {
    uint8_t skip = 1;
    periods.push_back(Frame(&skip));
    EXPECT_EQ(skip, 0);
    total += periods.back();
  }
  const std::vector<uint32_t> first = {16, 17, 16, 17, 17, 16, 17, 17, 16};
  EXPECT_EQ(std::vector<uint32_t>(periods.begin(), periods.begin() + 9), first);
  EXPECT_EQ(total, 999u);
  for (uint32_t p : periods) EXPECT_TRUE(p == 16 || p == 17) << p;
  // The frame time is the clock after the sleep.
  EXPECT_EQ(FrameClock.frame_time.load(), TheFakeClock.now.load());
  // The next sixty carry the fraction on: one more millisecond joins the second.
  total = 0;
  for (int i = 0; i < 60; ++i) total += Frame();
  EXPECT_GE(total, 999u);
  EXPECT_LE(total, 1000u);
}

TEST_F(FramePacingTest, LateFramesSkipOnlyWhenThreePeriodsLateAndBelowTheForgiveness) {
  struct Case {
    uint32_t late;  // milliseconds past the frame's deadline
    int32_t frame_skip;
    uint8_t skip;
  };
  const Case cases[] = {
      {60, 1, 1},   // three periods are 48 to 51 ms at 60 frames per second
      {60, 0, 0},   // skipping off
      {300, 1, 0},  // forgiven
      {250, 1, 0},  // forgiven from 250 on
      {40, 1, 0},   // late, but less than three periods
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.late);
    Start(5000);
    FrameClock.frame_skip = c.frame_skip;
    Steady(10);
    // The next period is 16 or 17 ms: work of late + 17 ms ends `late` or `late` + 1 ms late.
    TheFakeClock.Advance(c.late + 17);
    uint8_t skip = 9;
    EXPECT_EQ(Frame(&skip), 0u);  // a late frame does not sleep
    EXPECT_EQ(skip, c.skip);
    EXPECT_EQ(FrameClock.frame_time.load(), TheFakeClock.now.load());
  }
}

TEST_F(FramePacingTest, AForgivenStallStartsTheCadenceAfresh) {
  Steady(5);
  TheFakeClock.Advance(300);
  Frame();
  // The next frame waits a whole period from the late frame's end.
  const uint32_t next = Frame();
  EXPECT_TRUE(next == 16 || next == 17) << next;
}

TEST_F(FramePacingTest, AShortStallIsMadeUpByTheFollowingFrames) {
  Steady(5);
  const uint32_t start = TheFakeClock.now.load();
  TheFakeClock.Advance(40);
  uint32_t slept = 0;
  for (int i = 0; i < 30; ++i) slept += Frame();
  // Thirty periods take 499 or 500 ms in all; the stall's 40 ms come out of the sleeps.
  const uint32_t elapsed = TheFakeClock.now.load() - start;
  EXPECT_GE(elapsed, 499u);
  EXPECT_LE(elapsed, 500u);
  EXPECT_EQ(slept + 40, elapsed);
}

TEST_F(FramePacingTest, LoadingResetsTheBaseSoItNeverCountsAsLateness) {
  Steady(5);
  TheFakeClock.Advance(120);  // a long image load inside the frame
  ResetPacingBaseTime();
  uint8_t skip = 9;
  const uint32_t slept = Frame(&skip);
  EXPECT_EQ(skip, 0);
  EXPECT_TRUE(slept == 16 || slept == 17) << slept;
}

TEST_F(FramePacingTest, TheClockWrapChangesNothing) {
  Start(0xFFFFFFFFu - 100);
  uint32_t total = 0;
  for (int i = 0; i < 60; ++i) {
    uint8_t skip = 1;
    total += Frame(&skip);
    EXPECT_EQ(skip, 0);
  }
  EXPECT_EQ(total, 999u);
  EXPECT_LT(TheFakeClock.now.load(), 1000u);  // the clock has wrapped

  // A late frame across the wrap is judged by its true lateness.
  Start(0xFFFFFFFFu - 30);
  Steady(1);
  TheFakeClock.Advance(80);
  uint8_t skip = 0;
  EXPECT_EQ(Frame(&skip), 0u);
  EXPECT_EQ(skip, 1);
  const uint32_t next = Frame();
  EXPECT_EQ(next, 0u);  // still catching up on the lag
}

TEST_F(FramePacingTest, TheFirstFrameOfARunIsForgiven) {
  ResetFrameClock();  // base time 0, clock at 1000
  uint8_t skip = 9;
  EXPECT_EQ(Frame(&skip), 0u);
  EXPECT_EQ(skip, 0);
  EXPECT_EQ(FrameClock.base_time.load(), TheFakeClock.now.load());
}

TEST_F(FramePacingTest, OtherRatesAndAZeroRate) {
  FrameClock.frames_per_second = 30;
  uint32_t total = 0;
  for (int i = 0; i < 30; ++i) total += Frame();
  EXPECT_EQ(total, 999u);
  FrameClock.frames_per_second = 0;  // held at 1 frame per second
  EXPECT_EQ(Frame(), 1000u);
}

}  // namespace
