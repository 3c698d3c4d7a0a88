// Script threads end to end: order of turns, starting and ending, waits, timers and thread state
// strings carried through a string variable.
#include <cstring>

#include "e2e/vm_game_fixture.h"
#include "platform/clock.h"
#include "platform/termination_signal.h"
#include "script/vm/pause.h"
#include "script/vm/script_thread.h"
#include "script/vm/thread_commands.h"

using kxw::Arg;
using kxw::Bytecode;
using kxw::GameSpec;
using kxw::ScriptWriter;
namespace cmd = kxw::cmd;

namespace {

constexpr uint16_t kX = 1000, kY = 1001, kS = 1002;

void Trace(ScriptWriter& s, uint16_t var, int64_t digit) {
  s.Assign(Ref(var), Bytecode().Var(var).Int(10).Mul().Int(digit).Add());
}

ScriptThreadContext* Thread(const char* path) {
  ObjectTreeNode* node = nullptr;
  if (FindThreadNode(path, &node) != 0 || !node) return nullptr;
  return static_cast<ScriptThreadContext*>(node->payload);
}

}  // namespace

TEST_F(VmGameTest, ThreadsTakeTurnsByOrderKey) {
  GameSpec g;
  g.decls = {IntVar(kX)};
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kThreadStart, {StrArg(0, "a"), IntArg(3, 1), StrArg(34, "body1")});
  s.Cmd(cmd::kThreadStart, {StrArg(0, "b"), IntArg(3, 2), StrArg(34, "body2"), IntArg(37, 1)});
  s.Cmd(cmd::kWait, {IntArg(0, 100)});
  s.End();
  for (int id = 1; id <= 2; ++id) {
    s.Label("body" + std::to_string(id));
    s.Loop(N(3));
    Trace(s, kX, id);
    s.Cmd(cmd::kWait, {IntArg(0, 1)});
    s.EndLoop();
    s.Return();  // at call depth 0 this ends the thread
  }
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(4);
  EXPECT_EQ(TakeError(), 0);
  // Frame 1: "a" is started during the pass and reached; the second pass of the frame (asked for by
  // the start) runs "b" (key 2) before "a" (key 1). Then both run once per frame, "b" first.
  EXPECT_EQ(Int(kX), 121212);
  EXPECT_EQ(Thread("a"), nullptr);
  EXPECT_EQ(Thread("b"), nullptr);
}

TEST_F(VmGameTest, StartingAnExistingThreadChangesOnlyWhatIsAsked) {
  GameSpec g;
  g.decls = {IntVar(kX), IntVar(kY)};
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kThreadStart, {StrArg(0, "t"), StrArg(34, "idle"), IntArg(4, 77)});
  s.Cmd(cmd::kWait, {IntArg(0, 1)});
  // Existing thread: run byte 1 off, key '+=' 5 (1 + 5), parameters and position kept.
  s.Cmd(cmd::kThreadStart, {StrArg(0, "t"), IntArg(1, 0), Arg(3, N(5), kxw::expr_type::kInt, 1)});
  s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "t"), Arg(1, Ref(kX)), IntArg(5, 1)});
  // '/=' 0 leaves the key.
  s.Cmd(cmd::kThreadStart, {StrArg(0, "t"), Arg(3, N(0), kxw::expr_type::kInt, 4)});
  s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "t"), Arg(1, Ref(kY)), IntArg(5, 1)});
  s.Cmd(cmd::kWait, {IntArg(0, 100)});
  s.Label("idle");
  s.Cmd(cmd::kWait, {IntArg(0, 1000)});
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(3);
  EXPECT_EQ(TakeError(), 0);
  ScriptThreadContext* t = Thread("t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->run1, 0);
  EXPECT_EQ(t->run2, 1);
  EXPECT_EQ(t->thread_int_params[1], 77);
  EXPECT_EQ(t->pc, 8u);  // it ran its wait once and waits there
  EXPECT_EQ(Int(kX), 6);
  EXPECT_EQ(Int(kY), 6);
}

TEST_F(VmGameTest, OrderKeyAndRescanTogetherApplyTheOperatorTwice) {
  GameSpec g;
  g.decls = {IntVar(kX)};
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kThreadStart, {StrArg(0, "t"), StrArg(34, "idle"), Arg(3, N(1), kxw::expr_type::kInt, 1), IntArg(37, 1)});
  s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "t"), Arg(1, Ref(kX)), IntArg(5, 1)});
  s.Cmd(cmd::kWait, {IntArg(0, 100)});
  s.Label("idle");
  s.Cmd(cmd::kWait, {IntArg(0, 1000)});
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  EXPECT_EQ(Int(kX), 3);
}

TEST_F(VmGameTest, EndingThreads) {
  GameSpec g;
  g.decls = {IntVar(kX)};
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kThreadStart, {StrArg(0, "other"), StrArg(34, "idle")});
  s.Cmd(cmd::kThreadStart, {StrArg(0, "self"), StrArg(34, "self_end"), IntArg(37, 1)});
  s.Cmd(cmd::kThreadEnd, {StrArg(0, "other")});
  Trace(s, kX, 1);  // ending another thread goes on
  s.Cmd(cmd::kWait, {IntArg(0, 100)});
  s.Label("idle");
  s.Cmd(cmd::kWait, {IntArg(0, 1000)});
  s.Label("self_end");
  Trace(s, kX, 2);
  s.Cmd(cmd::kThreadEnd);
  Trace(s, kX, 3);  // never reached: the thread ended its own turn
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(3);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Int(kX), 12);
  EXPECT_EQ(Thread("other"), nullptr);
  EXPECT_EQ(Thread("self"), nullptr);
}

TEST_F(VmGameTest, FrameWaitsCountPasses) {
  GameSpec g;
  g.decls = {IntVar(kX)};
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Assign(Ref(kX), N(1));
  s.Cmd(cmd::kWait, {IntArg(0, 3)});
  s.Assign(Ref(kX), N(2));
  s.Cmd(cmd::kWait, {IntArg(1, 0)});  // a timed wait of 0 ms goes on at once
  s.Assign(Ref(kX), N(3));
  s.Cmd(cmd::kWait, {IntArg(0, 1)});
  s.Assign(Ref(kX), N(4));
  s.Cmd(cmd::kWait, {IntArg(0, 100)});
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  const int64_t expected[] = {1, 1, 1, 3, 4};
  for (int64_t want : expected) {
    RunFrames(1);
    EXPECT_EQ(Int(kX), want);
  }
}

TEST_F(VmGameTest, TimedWaitsFollowTheClockAcrossItsWrap) {
  InstallFakeClock(0xFFFFFFF0u);
  GameSpec g;
  g.decls = {IntVar(kX)};
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kWait, {IntArg(1, 100)});
  s.Assign(Ref(kX), N(1));
  s.Cmd(cmd::kWait, {IntArg(0, 100)});
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  TheFakeClock.Advance(50);  // past the wrap, 50 ms short
  RunFrames(1);
  EXPECT_EQ(Int(kX), 0);
  TheFakeClock.Advance(50);
  RunFrames(1);
  EXPECT_EQ(Int(kX), 1);
}

TEST_F(VmGameTest, ThreadStateRoundTripsThroughAStringVariable) {
  // Thread "w" stops inside a call inside a block inside a loop; its state string is read into a
  // string variable, the thread is ended, and a new thread restored from the string resumes there.
  GameSpec g;
  g.decls = {IntVar(kX), StrVar(kS)};
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kThreadStart, {StrArg(0, "w"), StrArg(34, "work"), IntArg(37, 1)});
  s.Cmd(cmd::kWait, {IntArg(0, 1)});
  s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "w"), Arg(1, Ref(kS)), IntArg(19, 1)});
  s.Cmd(cmd::kThreadEnd, {StrArg(0, "w")});
  s.Cmd(cmd::kThreadStart,
        {StrArg(0, "w2"), StrArg(34, "SYSTEM_START"), Arg(35, V(kS), kxw::expr_type::kString), IntArg(1, 0)});
  s.Cmd(cmd::kWait, {IntArg(0, 100)});
  g.scripts.push_back(s);
  ScriptWriter w(1, "Work.txt");
  w.Label("work");
  w.Loop(N(2));
  w.If(N(1));
  w.Call("pause");
  Trace(w, kX, 7);
  w.EndIf();
  w.EndLoop();
  w.Return();
  w.Label("pause");
  w.Cmd(cmd::kWait, {IntArg(0, 1)});
  w.Return();
  g.scripts.push_back(w);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  const std::string state = Str(kS);
  ASSERT_GE(state.size(), 8u);
  EXPECT_EQ(state.substr(state.size() - 8), "Work.txt");
  ScriptThreadContext* w2 = Thread("w2");
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(w2->script, 1);
  EXPECT_EQ(w2->loop_depth, 1);
  EXPECT_EQ(w2->block_depth, 1);
  EXPECT_EQ(w2->call_depth, 1);
  EXPECT_EQ(w2->return_script[0], 1);
  EXPECT_EQ(w2->pc, 8u);
  EXPECT_EQ(w2->loop_counter[0], 1);
  EXPECT_EQ(w2->loop_limit[0], 2);
  // Let it run: it finishes the loop, two more traces (the rest of turn 1, then turn 2).
  w2->run1 = 1;
  RunFrames(4);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Int(kX), 77);
  EXPECT_EQ(Thread("w2"), nullptr);
}

// A deep state is longer than a string argument's 4095 bytes; the restore still reads it whole from
// the variable the engine wrote it into.
TEST_F(VmGameTest, ADeepThreadStateLongerThanAStringArgumentIsRestored) {
  constexpr int kLoops = 63, kBlocks = 63, kCalls = 60;
  GameSpec g;
  g.decls = {IntVar(kX), StrVar(kS)};
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kThreadStart, {StrArg(0, "w"), StrArg(34, "work"), IntArg(37, 1)});
  s.Cmd(cmd::kWait, {IntArg(0, 1)});
  s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "w"), Arg(1, Ref(kS)), IntArg(19, 1)});
  s.Cmd(cmd::kThreadStart,
        {StrArg(0, "w2"), StrArg(34, "SYSTEM_START"), Arg(35, V(kS), kxw::expr_type::kString), IntArg(1, 0)});
  s.Cmd(cmd::kWait, {IntArg(0, 100)});
  s.Label("work");
  for (int i = 0; i < kLoops; ++i) s.Loop(N(2));
  for (int i = 0; i < kBlocks; ++i) s.If(N(1));
  s.Call("r1");
  for (int i = 1; i <= kCalls; ++i) {
    s.Label("r" + std::to_string(i));
    if (i < kCalls)
      s.Call("r" + std::to_string(i + 1));
    else
      s.Cmd(cmd::kWait, {IntArg(0, 1000)});
    s.Return();
  }
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_GT(Str(kS).size(), 4095u);
  ScriptThreadContext* w = Thread("w");
  ScriptThreadContext* w2 = Thread("w2");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(w2->loop_depth, kLoops);
  EXPECT_EQ(w2->block_depth, kBlocks);
  EXPECT_EQ(w2->call_depth, kCalls);
  EXPECT_EQ(w2->pc, w->pc);
  EXPECT_EQ(w2->return_index[kCalls - 1], w->return_index[kCalls - 1]);
}

// Every answer of the thread query, the order in which its keywords win, and a missing thread.
TEST_F(VmGameTest, ThreadQueriesAnswerByTheFirstKeywordInTheirOrder) {
  // Thread "t" runs from main.txt into a routine of Work.txt and waits there, inside three loops,
  // four blocks and one call. Its answers, by keyword; -99 (the preset) for the string-only
  // queries asked into an integer variable.
  const std::vector<std::pair<uint8_t, int64_t>> order = {{2, 1},   {3, 7},   {4, 9},    {5, 55},     {6, -99},
                                                          {9, -99}, {8, 300}, {11, 200}, {12, 0x111}, {13, 0x222},
                                                          {16, 4},  {17, 1},  {18, 3},   {7, 2}};
  constexpr uint16_t kFirst = 1100, kExtra = 1200;
  GameSpec g;
  for (size_t i = 0; i < order.size(); ++i) g.decls.push_back(IntVar(static_cast<uint16_t>(kFirst + i), -99));
  g.decls.push_back(IntVar(kExtra, -99));         // keyword 10
  g.decls.push_back(StrVar(kExtra + 1, "x"));     // keyword 6 into a string
  g.decls.push_back(StrVar(kExtra + 2, "x"));     // keyword 9 into a string
  g.decls.push_back(StrVar(kExtra + 3, "x"));     // keyword 19 into a string
  g.decls.push_back(FloatVar(kExtra + 4, -9.0));  // keyword 5 into a double
  g.decls.push_back(IntVar(kExtra + 5, -99));     // missing thread, keyword 2
  g.decls.push_back(FloatVar(kExtra + 6, -9.0));  // missing thread, keyword 3
  g.decls.push_back(StrVar(kExtra + 7, "x"));     // missing thread, keyword 6
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kThreadStart, {StrArg(0, "t"), StrArg(34, "work"), IntArg(1, 7), IntArg(2, 9), IntArg(3, 55)});
  s.Cmd(cmd::kWait, {IntArg(0, 1)});
  for (size_t i = 0; i < order.size(); ++i) {
    std::vector<kxw::ArgSpec> args = {StrArg(0, "t"), Arg(1, Ref(static_cast<uint16_t>(kFirst + i)))};
    // Every keyword from this one on is given, the later ones first.
    for (size_t j = order.size(); j-- > i;) args.push_back(IntArg(order[j].first, 1));
    s.Cmd(cmd::kThreadGetInfo, args);
  }
  s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "t"), Arg(1, Ref(kExtra)), IntArg(10, 1)});
  s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "t"), Arg(1, Ref(kExtra + 1)), IntArg(6, 1)});
  s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "t"), Arg(1, Ref(kExtra + 2)), IntArg(9, 1)});
  s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "t"), Arg(1, Ref(kExtra + 3)), IntArg(19, 1)});
  s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "t"), Arg(1, Ref(kExtra + 4)), IntArg(5, 1)});
  s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "ghost"), Arg(1, Ref(kExtra + 5)), IntArg(2, 1)});
  s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "ghost"), Arg(1, Ref(kExtra + 6)), IntArg(3, 1)});
  s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "ghost"), Arg(1, Ref(kExtra + 7)), IntArg(6, 1)});
  s.Cmd(cmd::kWait, {IntArg(0, 100)});
  s.Label("work");
  for (int i = 0; i < 3; ++i) s.Loop(N(2));
  for (int i = 0; i < 4; ++i) s.If(N(1));
  s.SetLine(200);
  s.Call("sub");
  g.scripts.push_back(s);
  g.scripts.push_back(ScriptWriter(1, "other.txt"));
  g.scripts.back().End();
  ScriptWriter w(2, "Work.txt");
  w.SetLine(100);
  w.End();
  w.Label("sub");
  w.SetLine(300);
  w.Cmd(cmd::kWait, {IntArg(0, 1000)});
  w.Return();
  g.scripts.push_back(w);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  ScriptThreadContext* t = Thread("t");
  ASSERT_NE(t, nullptr);
  t->text_word1 = 0x111;
  t->text_word2 = 0x222;
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(Int(static_cast<uint16_t>(kFirst + i)), order[i].second) << "from keyword " << int(order[i].first);
  }
  EXPECT_EQ(Int(kExtra), 0);
  EXPECT_EQ(Str(kExtra + 1), "Work.txt");
  EXPECT_EQ(Str(kExtra + 2), "main.txt");
  const std::string state = Str(kExtra + 3);
  ASSERT_GT(state.size(), 8u);
  EXPECT_EQ(state.substr(state.size() - 8), "Work.txt");
  EXPECT_EQ(Float(kExtra + 4), 55.0);
  // A missing thread stores 0 (0.0, empty text) whatever was asked, the existence query included.
  EXPECT_EQ(Int(kExtra + 5), 0);
  EXPECT_EQ(Float(kExtra + 6), 0.0);
  EXPECT_EQ(Str(kExtra + 7), "");
}

// The order key by its assignment operator: '=' '+=' '-=' '*=' '/=' and the others, which keep the
// base. A new thread's base is 1; '-=', '*=' and '/=' never go below 1.
TEST_F(VmGameTest, OrderKeyOperators) {
  struct Case {
    uint8_t op;
    int64_t value;
    int64_t existing;  // 0: the thread is new
    int64_t key;
  };
  const Case cases[] = {
      {0, 40, 10, 40}, {1, 5, 10, 15},  {2, 4, 10, 6}, {2, 20, 10, 1}, {2, 5, 0, 1},   {3, 3, 10, 30},
      {3, -3, 10, 1},  {3, 0, 10, 1},   {4, 3, 10, 3}, {4, 20, 10, 1}, {4, 0, 10, 10}, {4, -2, 10, 1},
      {5, 99, 10, 10}, {7, 99, 10, 10}, {9, 99, 0, 1}, {1, 5, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << int(c.op) << " value " << c.value << " on " << c.existing);
    TearDown();
    SetUp();
    GameSpec g;
    g.decls = {IntVar(kX)};
    ScriptWriter s(0, "main.txt");
    s.Label("SYSTEM_START");
    if (c.existing != 0) s.Cmd(cmd::kThreadStart, {StrArg(0, "t"), StrArg(34, "idle"), IntArg(3, c.existing)});
    s.Cmd(cmd::kThreadStart, {StrArg(0, "t"), StrArg(34, "idle"), Arg(3, N(c.value), kxw::expr_type::kInt, c.op)});
    s.Cmd(cmd::kThreadGetInfo, {StrArg(0, "t"), Arg(1, Ref(kX)), IntArg(5, 1)});
    s.Cmd(cmd::kWait, {IntArg(0, 100)});
    s.Label("idle");
    s.Cmd(cmd::kWait, {IntArg(0, 1000)});
    g.scripts.push_back(s);
    ASSERT_EQ(Start(g), 0);
    RunFrames(1);
    EXPECT_EQ(TakeError(), 0);
    EXPECT_EQ(Int(kX), c.key);
  }
}

TEST_F(VmGameTest, FoldersRunByteStopsEveryThreadUnderIt) {
  GameSpec g;
  g.decls = {IntVar(kX)};
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kThreadStart, {StrArg(0, "://t"), StrArg(34, "count")});  // inside the empty-named folder
  s.Cmd(cmd::kWait, {IntArg(0, 1000)});
  s.Label("count");
  s.Assign(Ref(kX), N(1), 1);
  s.Cmd(cmd::kWait, {IntArg(0, 1)});
  s.Jump("count");
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(3);
  const int64_t before = Int(kX);
  EXPECT_GE(before, 2);
  ObjectTreeNode* folder = FindTreeNode(&ThreadTreeRoot, "", 1);
  ASSERT_NE(folder, nullptr);
  static_cast<ScriptThreadContext*>(folder->payload)->run2 = 0;
  RunFrames(3);
  EXPECT_EQ(Int(kX), before);
}

namespace {

// While the main window is inactive and running in the background is off, instructions wait in
// the pause wrapper.
class VmPauseTest : public VmGameTest {
 protected:
  // Starts a game whose main script runs the timer-control command with `control` (which turns
  // running in the background off), waits a frame, sets kX to 1 and waits again. After that first
  // frame the main window goes inactive, so the assignment waits in the pause wrapper.
  void StartThenDeactivate(const std::vector<kxw::ArgSpec>& control, bool start_timers) {
    SetEventPumpBackend(&backend_);
    GameSpec g;
    g.decls = {IntVar(kX)};
    ScriptWriter s(0, "main.txt");
    s.Label("SYSTEM_START");
    s.Cmd(cmd::kTimerControl, control);
    s.Cmd(cmd::kWait, {IntArg(0, 1)});
    s.Assign(Ref(kX), N(1));
    s.Cmd(cmd::kWait, {IntArg(0, 100)});
    g.scripts.push_back(s);
    ASSERT_EQ(Start(g), 0);
    if (start_timers) StartScriptTimers();
    RunFrames(1);
    active_ = false;
    UpdateInactivePause();
    ASSERT_EQ(InactivePauseState, 1);
  }

  struct Window {
    static bool Pump(void*) { return true; }
    static bool Active(void* ctx) { return *static_cast<bool*>(ctx); }
    static bool Cursor(void*, int32_t*, int32_t*) { return false; }
    static void Desktop(void*, int32_t* w, int32_t* h) { *w = 800, *h = 600; }
  };
  // Set again by the clock overrides to bring the window back.
  bool active_ = true;
  const EventPumpBackend backend_{Window::Pump, Window::Active, Window::Cursor, Window::Desktop, &active_};
};

}  // namespace

TEST_F(VmPauseTest, TimersStopResumeAndSkipThePausedTime) {
  // The paused time is added to the running timers' bases.
  ASSERT_NO_FATAL_FAILURE(StartThenDeactivate({IntArg(1, 0), IntArg(3, 0)}, true));  // timer 2 stopped
  EXPECT_EQ(RunWhileInactive, 0);
  // The pause wrapper sleeps in 10 ms steps (the fake clock advances) until the window is active.
  struct Wake {
    static void Sleep(void* ctx, uint32_t ms) {
      TheFakeClock.Advance(ms);
      if (TheFakeClock.now.load() >= 1000 + 5000) *static_cast<bool*>(ctx) = true;
    }
    static uint32_t Now(void*) { return TheFakeClock.now.load(); }
  };
  const ClockOverride clock{Wake::Now, Wake::Sleep, &active_};
  SetClockOverride(&clock);
  RunFrames(1);
  EXPECT_EQ(Int(kX), 1);
  EXPECT_EQ(InactivePauseState, 0);
  EXPECT_EQ(ScriptTimerValue(0), 0u);     // running: the 5 s pause does not count
  EXPECT_EQ(ScriptTimers[1].running, 0);  // stopped: unchanged
  EXPECT_EQ(ScriptTimerValue(1), 0u);
  RemoveFakeClock();
}

TEST_F(VmPauseTest, ATerminationSignalEndsThePauseWithTheInstructionNotRun) {
  ASSERT_NO_FATAL_FAILURE(StartThenDeactivate({IntArg(1, 0)}, false));
  // The signal comes during the pause; the window would only come back much later.
  struct Signal {
    static void Sleep(void* ctx, uint32_t ms) {
      TheFakeClock.Advance(ms);
      RaiseTerminationSignal();
      if (TheFakeClock.now.load() >= 1000 + 60000) *static_cast<bool*>(ctx) = true;
    }
    static uint32_t Now(void*) { return TheFakeClock.now.load(); }
  };
  const ClockOverride clock{Signal::Now, Signal::Sleep, &active_};
  SetClockOverride(&clock);
  RunFrames(1);
  EXPECT_TRUE(TerminationSignalPending());
  EXPECT_EQ(Int(kX), 0);
  EXPECT_LT(TheFakeClock.now.load(), 1000u + 60000u);
  ResetTerminationSignal();
  RemoveFakeClock();
}

// A quit (the pump reports the end) or a stop while the scripts are paused ends the thread's turn at
// once: the instruction waiting in the pause wrapper is not run.
TEST_F(VmGameTest, QuitOrStopWhilePausedLeavesTheInstructionUnrun) {
  struct Window {
    bool quit = false;
    bool stop_on_sleep = false;
    int pumps = 0;
    static bool Pump(void* ctx) {
      Window* w = static_cast<Window*>(ctx);
      ++w->pumps;
      return !w->quit;
    }
    static bool Active(void*) { return false; }
    static bool Cursor(void*, int32_t*, int32_t*) { return false; }
    static void Desktop(void*, int32_t* w, int32_t* h) { *w = 800, *h = 600; }
    static void Sleep(void* ctx, uint32_t ms) {
      TheFakeClock.Advance(ms);
      if (static_cast<Window*>(ctx)->stop_on_sleep) StopFlag = 1;
    }
    static uint32_t Now(void*) { return TheFakeClock.now.load(); }
  };
  for (const bool quit : {true, false}) {
    SCOPED_TRACE(quit ? "quit" : "stop");
    TearDown();
    SetUp();
    Window window;
    const EventPumpBackend backend{Window::Pump, Window::Active, Window::Cursor, Window::Desktop, &window};
    SetEventPumpBackend(&backend);
    GameSpec g;
    g.decls = {IntVar(kX)};
    ScriptWriter s(0, "main.txt");
    s.Label("SYSTEM_START");
    s.Assign(Ref(kX), N(1));
    s.Cmd(cmd::kWait, {IntArg(0, 100)});
    g.scripts.push_back(s);
    ASSERT_EQ(Start(g), 0);
    RunWhileInactive = 0;
    UpdateInactivePause();
    ASSERT_EQ(InactivePauseState, 1);
    window.quit = quit;
    window.stop_on_sleep = !quit;
    const ClockOverride clock{Window::Now, Window::Sleep, &window};
    SetClockOverride(&clock);
    RunFrames(1);
    EXPECT_EQ(Int(kX), 0);
    EXPECT_EQ(window.pumps, quit ? 1 : 2);  // a stop is seen after the sleep, at the next test
    EXPECT_EQ(InactivePauseState, 1);
    EXPECT_EQ(StopFlag.load(), quit ? 0 : 1);
    RemoveFakeClock();
    StopFlag = 0;
    EndPause();
    RunWhileInactive = 1;
  }
}
