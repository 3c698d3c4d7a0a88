// The scheduler's debug-mode corner quit and the window-dependent part of the timer command.
#include "e2e/vm_game_fixture.h"
#include "script/vm/pause.h"
#include "script/vm/script_thread.h"

using kxw::GameSpec;
using kxw::ScriptWriter;

namespace {

constexpr uint16_t kX = 1000;

// The members are static because the backend takes plain function pointers, so `corner` and
// `active` outlive a test. A test that counts looks sets `corner` to 0 before it starts.
struct FakeWindow {
  static inline int corner = 0;
  static inline bool active = true;
  static bool Pump(void*) { return true; }
  static bool Active(void*) { return active; }
  // Each look at the cursor finds it in the next corner of an 800x600 desktop.
  static bool Cursor(void*, int32_t* x, int32_t* y) {
    // Four looks in a row give (0,0), (0,599), (799,0) and (799,599), so each full round touches
    // every corner once.
    const int c = corner++ % 4;
    *x = (c & 2) ? 799 : 0;
    *y = (c & 1) ? 599 : 0;
    return true;
  }
  static void Desktop(void*, int32_t* w, int32_t* h) {
    *w = 800;
    *h = 600;
  }
};
const EventPumpBackend kFakeWindow{FakeWindow::Pump, FakeWindow::Active, FakeWindow::Cursor, FakeWindow::Desktop,
                                   nullptr};

// Each turn costs two instructions, the assignment and the loop end, so 4100 turns make about
// 8200. The closing wait of 1000 keeps the script parked for the rest of the single frame these
// tests run.
GameSpec LoopGame(int64_t turns, bool debug) {
  GameSpec g;
  g.config.debug = debug ? 1 : 0;
  g.decls = {VmGameTest::IntVar(kX)};
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Loop(N(turns));
  s.Assign(Ref(kX), N(1), 1);
  s.EndLoop();
  s.Cmd(kxw::cmd::kWait, {IntArg(0, 1000)});
  g.scripts.push_back(s);
  return g;
}

size_t YesNoQuestions(const std::vector<RecordedNotice>& seen) {
  size_t n = 0;
  for (const RecordedNotice& r : seen) n += r.kind == RecordedNotice::kYesNo;
  return n;
}

}  // namespace

TEST_F(VmGameTest, DebugModeAsksToQuitAfterAllFourCorners) {
  FakeWindow::corner = 0;
  SetEventPumpBackend(&kFakeWindow);
  // About 8200 instructions: eight looks at the cursor, two full rounds of corners, both answered No.
  TheFakeNotices.answer_yes = false;
  ASSERT_EQ(Start(LoopGame(4100, true)), 0);
  RunFrames(1);
  EXPECT_EQ(YesNoQuestions(TheFakeNotices.Take()), 2u);
  EXPECT_EQ(StopFlag.load(), 0);
  // Answering No lets the loop go on to its last turn within the same frame.
  EXPECT_EQ(Int(kX), 4100);
}

TEST_F(VmGameTest, AnsweringYesStopsTheEngine) {
  FakeWindow::corner = 0;
  SetEventPumpBackend(&kFakeWindow);
  TheFakeNotices.answer_yes = true;
  ASSERT_EQ(Start(LoopGame(100000, true)), 0);
  RunFrames(1);
  EXPECT_EQ(YesNoQuestions(TheFakeNotices.Take()), 1u);
  EXPECT_EQ(StopFlag.load(), 1);
  // The question needs four looks. At roughly one per 1000 instructions that is about 4100
  // instructions, or 2050 turns, so a count below 3000 shows the loop was broken off soon after
  // the Yes.
  EXPECT_LT(Int(kX), 3000);
}

TEST_F(VmGameTest, WithoutDebugModeTheCursorIsNeverRead) {
  FakeWindow::corner = 0;
  SetEventPumpBackend(&kFakeWindow);
  ASSERT_EQ(Start(LoopGame(5000, false)), 0);
  RunFrames(1);
  // Every cursor look raises `corner`, so 0 means none happened, although 10000 instructions would
  // be enough for several in debug mode.
  EXPECT_EQ(FakeWindow::corner, 0);
}

TEST_F(VmGameTest, BackgroundRunningChangesOnlyWhileTheWindowIsActive) {
  SetEventPumpBackend(&kFakeWindow);
  GameSpec g;
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  // Two settings in one command: keyword 1 asks for background running 0, keyword 0 sets the
  // screen saver value 7. The inactive window blocks the first and must not hold back the second.
  s.Cmd(kxw::cmd::kTimerControl, {IntArg(1, 0), IntArg(0, 7)});
  s.Cmd(kxw::cmd::kWait, {IntArg(0, 1000)});
  g.scripts.push_back(s);
  FakeWindow::active = false;
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  // Put back before the checks, since the flag is shared with the other tests.
  FakeWindow::active = true;
  EXPECT_EQ(RunWhileInactive, 1);
  EXPECT_EQ(ScreenSaverSuppress, 7);
}

TEST_F(VmGameTest, StoppingAndResumingATimerShiftsOnlyItsBase) {
  GameSpec g;
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(kxw::cmd::kTimerControl, {IntArg(4, 0)});  // timer 3 stops
  s.Cmd(kxw::cmd::kWait, {IntArg(0, 1)});
  s.Cmd(kxw::cmd::kTimerControl, {IntArg(4, 1), IntArg(5, 1)});  // resumes; timer 4 already runs
  s.Cmd(kxw::cmd::kWait, {IntArg(0, 1000)});
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  StartScriptTimers();
  RunFrames(1);
  TheFakeClock.Advance(300);
  RunFrames(1);
  TheFakeClock.Advance(100);
  // Keyword 4 is timer 3, found at index 2. It stops in the first frame at time 0 and resumes at
  // 300, so the last 100 are all it counts.
  EXPECT_EQ(ScriptTimerValue(2), 100u);
  // The resume command reached timer 4 while it was running; its base stayed put, so it shows the
  // full 300 + 100.
  EXPECT_EQ(ScriptTimerValue(3), 400u);
  EXPECT_EQ(ScriptTimerValue(0), 400u);
}
