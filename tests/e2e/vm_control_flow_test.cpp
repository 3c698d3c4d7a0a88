// Loops, blocks, jumps and calls run end to end from writer-made games.
#include <cstring>
#include <iterator>
#include <string>

#include "e2e/vm_game_fixture.h"
#include "script/vm/script_thread.h"

using kxw::Bytecode;
using kxw::GameSpec;
using kxw::ScriptWriter;

namespace {

// WithVars declares these as integers; a test that needs kA as a string or a double declares it
// itself.
constexpr uint16_t kX = 1000, kY = 1001, kZ = 1002, kA = 1003, kB = 1004, kC = 1005, kD = 1006, kE = 1007;

// The last argument, 1, is the add operator, so this is var += by.
void Inc(ScriptWriter& s, uint16_t var, int64_t by = 1) { s.Assign(Ref(var), N(by), 1); }
// var = var * 10 + digit: a trace of the order in which code ran.
void Trace(ScriptWriter& s, uint16_t var, int64_t digit) {
  // Starting from 0, the digits 1, 2, 3 give 123. A step that is skipped, repeated or out of order
  // changes the number, so a single comparison checks the whole path.
  s.Assign(Ref(var), Bytecode().Var(var).Int(10).Mul().Int(digit).Add());
}

GameSpec WithVars(std::initializer_list<uint16_t> ids) {
  GameSpec g;
  // The variables start at 0, which the counts and traces of the tests rely on.
  for (uint16_t id : ids) g.decls.push_back(VmGameTest::IntVar(id));
  return g;
}

ScriptThreadContext* MainContext() {
  // The thread is looked up by name, and the result is null when there is none. The node can still
  // be found after the script has reached its end command, so tests can check the depths
  // afterwards.
  ObjectTreeNode* node = FindTreeNode(&ThreadTreeRoot, "SYSTEM", 0);
  return node ? static_cast<ScriptThreadContext*>(node->payload) : nullptr;
}

}  // namespace

TEST_F(VmGameTest, CountedLoopsRunTheirBodyByCount) {
  struct Case {
    int64_t count;
    int64_t runs;
  };
  // A count of 0 skips the body. A negative count other than the endless -1 still runs it once, as
  // -5 shows.
  for (const Case c : {Case{3, 3}, Case{1, 1}, Case{0, 0}, Case{-5, 1}}) {
    SCOPED_TRACE(c.count);
    // The fixture is rebuilt by hand for each count, so that kX starts from 0 again.
    TearDown();
    SetUp();
    GameSpec g = WithVars({kX, kY});
    ScriptWriter s(0, "main.txt");
    s.Label("SYSTEM_START");
    s.Loop(N(c.count));
    Inc(s, kX);
    s.EndLoop();
    // Shows that the script went on after the loop; for a count of 0, kX alone could not tell a
    // skipped loop from a script that did not run.
    s.Assign(Ref(kY), N(1));
    s.End();
    g.scripts.push_back(s);
    ASSERT_EQ(Start(g), 0);
    RunFrames(5);
    EXPECT_EQ(Int(kX), c.runs);
    EXPECT_EQ(Int(kY), 1);
    EXPECT_EQ(TakeError(), 0);
    EXPECT_EQ(MainContext()->loop_depth, 0);
  }
}

TEST_F(VmGameTest, EndlessLoopRunsUntilBroken) {
  GameSpec g = WithVars({kX});
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Loop(N(-1));
  Inc(s, kX);
  // The break is taken inside an open block, so it has to close that block along with the loop;
  // both depths are checked below.
  s.If(Bytecode().Var(kX).Int(7).Ge());
  s.Break();
  s.EndIf();
  s.EndLoop();
  s.End();
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(3);
  EXPECT_EQ(Int(kX), 7);
  EXPECT_EQ(MainContext()->loop_depth, 0);
  EXPECT_EQ(MainContext()->block_depth, 0);
}

// Outer loop of 3 around an inner loop of 5 that breaks or continues 2 levels on its second turn.
GameSpec NestedLoops(bool brk) {
  // kA counts outer turns and kB inner turns. kC counts inner turns that get past the block, kD
  // the code after the inner loop, and kE the code after both loops.
  GameSpec g = WithVars({kA, kB, kC, kD, kE});
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Loop(N(3));
  Inc(s, kA);
  s.Loop(N(5));
  Inc(s, kB);
  s.If(Bytecode().Var(kB).Int(2).Ge());
  if (brk) {
    s.Break(2);
  } else {
    s.Continue(2);
  }
  s.EndIf();
  Inc(s, kC);
  s.EndLoop();
  Inc(s, kD);
  s.EndLoop();
  Inc(s, kE);
  s.End();
  g.scripts.push_back(s);
  return g;
}

TEST_F(VmGameTest, BreakTwoLevelsLeavesTheOuterLoop) {
  ASSERT_EQ(Start(NestedLoops(true)), 0);
  RunFrames(3);
  EXPECT_EQ(TakeError(), 0);
  // The first inner turn makes b and c 1; the second makes b 2 and breaks out of both loops. So c
  // stays 1, d is not reached, and the code after the outer loop runs once.
  EXPECT_EQ(Int(kA), 1);
  EXPECT_EQ(Int(kB), 2);
  EXPECT_EQ(Int(kC), 1);
  EXPECT_EQ(Int(kD), 0);
  EXPECT_EQ(Int(kE), 1);
  EXPECT_EQ(MainContext()->loop_depth, 0);
  EXPECT_EQ(MainContext()->block_depth, 0);
}

TEST_F(VmGameTest, ContinueTwoLevelsStartsTheOuterLoopsNextTurn) {
  ASSERT_EQ(Start(NestedLoops(false)), 0);
  RunFrames(3);
  EXPECT_EQ(TakeError(), 0);
  // b is not reset between outer turns. Turn 1 takes it to 2 and continues; in turns 2 and 3 it is
  // already at least 2, so each adds one and continues at once. That gives a = 3, b = 4 and still
  // c = 1.
  EXPECT_EQ(Int(kA), 3);
  EXPECT_EQ(Int(kB), 4);
  EXPECT_EQ(Int(kC), 1);
  EXPECT_EQ(Int(kD), 0);
  EXPECT_EQ(Int(kE), 1);
}

TEST_F(VmGameTest, ElseIfChainsTakeOneBranch) {
  // For x = 1..4: branch 1 when x = 1, branch 2 when x = 2, else otherwise; y traces the branches.
  GameSpec g = WithVars({kX, kY});
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Loop(N(4));
  Inc(s, kX);
  s.If(Bytecode().Var(kX).Int(1).Eq());
  Trace(s, kY, 1);
  s.ElseIf(Bytecode().Var(kX).Int(2).Eq());
  Trace(s, kY, 2);
  s.Else();
  Trace(s, kY, 3);
  s.EndIf();
  s.EndLoop();
  s.End();
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(2);
  EXPECT_EQ(TakeError(), 0);
  // x goes through 1, 2, 3, 4 and adds the digits 1, 2, 3, 3. A branch that ran on into the next
  // one would add extra digits.
  EXPECT_EQ(Int(kY), 1233);
}

TEST_F(VmGameTest, LeaveAndRestartBlocks) {
  // Restart re-evaluates the condition: the block runs while x < 3, then goes to its else branch.
  GameSpec g = WithVars({kX, kY});
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.If(Bytecode().Var(kX).Int(3).Lt());
  Inc(s, kX);
  // This block exists only so that the restart is nested: its count of 2 covers this block and the
  // outer one, whose condition is then tested again.
  s.If(N(1));
  s.Restart(2);
  s.EndIf();
  s.Else();
  Trace(s, kY, 7);
  s.If(N(1));
  s.If(N(1));
  s.Leave(0);  // a count below 1 does nothing
  // Leaves the two inner blocks, so the 9 below is skipped, and the script goes on inside the
  // outer else branch.
  s.Leave(2);
  Trace(s, kY, 9);
  s.EndIf();
  s.EndIf();
  s.EndIf();
  Trace(s, kY, 5);
  s.End();
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(2);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Int(kX), 3);
  // 7 from the else branch, then 5 after all blocks: 7 * 10 + 5 = 75.
  EXPECT_EQ(Int(kY), 75);
  EXPECT_EQ(MainContext()->block_depth, 0);
}

TEST_F(VmGameTest, NestedCallsPassParametersAndReturnValues) {
  GameSpec g = WithVars({kX});
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  // The keyword tells type and position: 1 is integer parameter 1, 12 is real parameter 2 and 23
  // is string parameter 3.
  s.Call("f", {IntArg(1, 5), StrArg(23, "abc")});
  s.Assign(Ref(kX), N(1));
  s.End();
  s.Label("f");
  s.Call("g", {IntArg(1, 7), kxw::Arg(12, Bytecode().F64(2.5), kxw::expr_type::kFloat)});
  // Return keywords count from 0, so keyword 0 fills return value 1 and keyword 21 fills string
  // value 2.
  s.Return({IntArg(0, 11), StrArg(21, "back")});
  s.Label("g");
  // The wait holds the thread inside "g" at the end of the first frame, so the parameters of both
  // open calls can be checked before they return.
  s.Cmd(kxw::cmd::kWait, {IntArg(0, 1)});
  s.Return({IntArg(0, 42)});
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  ScriptThreadContext* c = MainContext();
  ASSERT_EQ(c->call_depth, 2);
  EXPECT_EQ(c->call_int_params[1][1], 5);
  ASSERT_NE(c->call_string_params[1][3], nullptr);
  EXPECT_STREQ(c->call_string_params[1][3], "abc");
  EXPECT_EQ(c->call_int_params[2][1], 7);
  EXPECT_EQ(c->call_real_params[2][2], 2.5);
  EXPECT_EQ(c->caller_line[1], 4u);  // the call in "f" is instruction 3, line 4
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Int(kX), 1);
  EXPECT_EQ(c->call_depth, 0);
  // Return values are stored at the level of the caller: "g" answers 42 to "f" at level 1, and "f"
  // answers 11 to the main script at level 0.
  EXPECT_EQ(c->return_int_values[1][1], 42);
  EXPECT_EQ(c->return_int_values[0][1], 11);
  EXPECT_STREQ(c->return_string_values[0][2], "back");
}

TEST_F(VmGameTest, CallWithOneParameterClearsTheOthersButKeepsOtherSlots) {
  GameSpec g;
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Call("r", {IntArg(1, 1), kxw::Arg(12, Bytecode().F64(1.5), kxw::expr_type::kFloat), StrArg(23, "s3")});
  // Parameter 2 is now given as an integer. Integer parameter 1 and string parameter 3 are
  // cleared, but the 1.5 passed earlier as real parameter 2 stays.
  s.Call("r", {IntArg(2, 9)});
  s.End();
  s.Label("r");
  s.Return();
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  ScriptThreadContext* c = MainContext();
  EXPECT_EQ(c->call_int_params[1][1], 0);
  EXPECT_EQ(c->call_int_params[1][2], 9);
  EXPECT_EQ(c->call_real_params[1][2], 1.5);  // the real slot of parameter 2 keeps its value
  EXPECT_STREQ(c->call_string_params[1][3], "");
}

// Values set by one call or return and left out by the next are cleared, whichever values the
// following calls give.
TEST_F(VmGameTest, LaterCallsAndReturnsClearValuesEarlierOnesSet) {
  GameSpec g;
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  // The values sit at both ends of the range and in each type: integers 1 and 10, real 7 and
  // string 9.
  s.Call("r",
         {IntArg(1, 1), IntArg(10, 10), kxw::Arg(17, Bytecode().F64(7.5), kxw::expr_type::kFloat), StrArg(29, "s9")});
  s.Call("q", {IntArg(2, 2)});
  // A call without parameters has to clear integer 2, which the call before it set.
  s.Call("q");
  s.End();
  s.Label("r");
  s.Return({IntArg(0, 1), IntArg(9, 10), StrArg(28, "back")});
  s.Label("q");
  s.Return();
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  ScriptThreadContext* c = MainContext();
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c->call_int_params[1][i], 0);
    EXPECT_EQ(c->call_real_params[1][i], 0.0);
    // A string slot without a value may be null or hold an empty text; both count as cleared.
    EXPECT_TRUE(c->call_string_params[1][i] == nullptr || c->call_string_params[1][i][0] == '\0');
    EXPECT_EQ(c->return_int_values[0][i], 0);
    EXPECT_TRUE(c->return_string_values[0][i] == nullptr || c->return_string_values[0][i][0] == '\0');
  }
}

TEST_F(VmGameTest, RepeatedCallsAndReturnsStoreTheirOwnValuesEveryTime) {
  // loop 2 { call q p2=2; call r p1=1 p3=3 }, r: wait; return v2=7, q: wait; return. Each call and
  // return keeps which values it gives after its first run: every run still stores exactly its own.
  GameSpec g;
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Loop(N(2));
  s.Call("q", {IntArg(2, 2)});
  s.Call("r", {IntArg(1, 1), IntArg(3, 3)});
  s.EndLoop();
  s.End();
  s.Label("r");
  s.Cmd(kxw::cmd::kWait, {IntArg(0, 1)});
  s.Return({IntArg(1, 7)});
  s.Label("q");
  s.Cmd(kxw::cmd::kWait, {IntArg(0, 1)});
  s.Return();
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  struct Frame {
    int64_t params[3];   // parameters 1..3 inside the routine
    int64_t returned_2;  // return value 2 of the routine before
  };
  // Each frame stops at the wait inside q or r, in the order q, r, q, r. The 7 returned by r is
  // seen in the third frame, and the empty return of q has cleared it again by the fourth.
  const Frame frames[] = {{{0, 2, 0}, 0}, {{1, 0, 3}, 0}, {{0, 2, 0}, 7}, {{1, 0, 3}, 0}};
  ScriptThreadContext* c = MainContext();
  for (size_t f = 0; f < std::size(frames); ++f) {
    SCOPED_TRACE(f);
    RunFrames(1);
    EXPECT_EQ(TakeError(), 0);
    ASSERT_EQ(c->call_depth, 1);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(c->call_int_params[1][i], frames[f].params[i - 1]) << i;
    EXPECT_EQ(c->return_int_values[0][2], frames[f].returned_2);
  }
}

TEST_F(VmGameTest, CallsNest63DeepAndThe64thFails) {
  GameSpec g = WithVars({kX});
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  // The start script makes call 1 and "r" then calls itself without end. The count is raised at
  // the start of each routine, so 63 calls succeed and the 64th fails before it can add to kX.
  s.Call("r");
  s.End();
  s.Label("r");
  Inc(s, kX);
  s.Call("r");
  s.Return();
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(2);
  EXPECT_EQ(Int(kX), 63);
  EXPECT_EQ(TakeError(), 101600);
}

TEST_F(VmGameTest, JumpIntoABlockTakesTheLabelsDepth) {
  // The jump lands inside an open block; its end instruction then closes that block normally.
  GameSpec g = WithVars({kX});
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  // Jumps past the condition below, which is 0 and would otherwise skip the label.
  s.Jump("inside");
  s.If(N(0));
  s.Label("inside");
  Trace(s, kX, 1);
  s.EndIf();
  s.If(N(1));
  // Called from inside a block, so the routine starts with one block already open beneath it.
  s.Call("routine");
  s.EndIf();
  Trace(s, kX, 3);
  s.End();
  // Inside a routine called from a block, label depths count from the routine's base.
  s.Label("routine");
  s.Jump("deep");
  s.If(N(0));
  s.Loop(N(1));
  // The jump arrives here without the loop or the block having been started; their end commands
  // must still close them and go on to the trace.
  s.Label("deep");
  s.EndLoop();
  s.EndIf();
  Trace(s, kX, 2);
  s.Return();
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  // 1 from inside the first block, 2 from the routine, 3 after it has returned.
  EXPECT_EQ(Int(kX), 123);
  EXPECT_EQ(MainContext()->block_depth, 0);
  EXPECT_EQ(MainContext()->loop_depth, 0);
}

TEST_F(VmGameTest, JumpsAndCallsCrossScripts) {
  GameSpec g = WithVars({kX});
  ScriptWriter a(0, "a.txt");
  a.Label("SYSTEM_START");
  // The label is in the second script; the return must come back to this one, which the digit 2
  // shows.
  a.Call("in_b");
  Trace(a, kX, 2);
  a.JumpExpr(Bytecode().Str("end").Str("_b").Add());  // a name built at run time
  g.scripts.push_back(a);
  ScriptWriter b(1, "b.txt");
  b.Label("in_b");
  Trace(b, kX, 1);
  b.Return();
  b.Label("end_b");
  Trace(b, kX, 3);
  b.End();
  g.scripts.push_back(b);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Int(kX), 123);
  // The thread ends in script 1 because a jump, unlike a call, does not come back.
  EXPECT_EQ(MainContext()->script, 1);
}

// Calls whose label name comes from a variable reach the label the name says each time, whichever
// label an earlier call found.
TEST_F(VmGameTest, CallsByChangingNamesReachEachNamedLabel) {
  GameSpec g = WithVars({kX});
  g.decls.push_back(StrVar(kA));
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  // Stores the name in kA (operator 0 sets it) and then calls through the variable, so one call
  // site after another sees a different name.
  const auto call_named = [&s](const char* name) {
    s.Assign(Ref(kA), Bytecode().Str(name), 0, kxw::expr_type::kString);
    s.CallExpr(Bytecode().Var(kA));
  };
  call_named("p");
  call_named("q");
  // kA has not changed since the last call, so this reaches "q" again.
  s.CallExpr(Bytecode().Var(kA));
  call_named("p");
  s.Call("r");
  // The direct call of "r" leaves kA at "p", and this call must go by the variable and not by the
  // label found last.
  s.CallExpr(Bytecode().Var(kA));
  // This begins with the name of an existing label, but only a whole name may match, so it ends in
  // error 108180.
  call_named("SYSTEM_START_NOT");
  s.End();
  for (int i = 0; i < 3; ++i) {
    s.Label(std::string(1, static_cast<char>('p' + i)));
    Trace(s, kX, i + 1);
    s.Return();
  }
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 108180);
  // The labels reached are p, q, q, p, r, p, with the digits 1, 2, 2, 1, 3, 1.
  EXPECT_EQ(Int(kX), 122131);
}

TEST_F(VmGameTest, LabelExistsAnswersIntoItsVariable) {
  GameSpec g = WithVars({kX, kY, kZ});
  // Starts at 5.0 so that the answer 0 for an unknown label can be told from a variable that was
  // not written.
  g.decls.push_back(FloatVar(kA, 5.0));
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(kxw::cmd::kLabelExists, {StrArg(0, "SYSTEM_START"), kxw::Arg(1, Ref(kX)), IntArg(2, 1)});
  s.Cmd(kxw::cmd::kLabelExists, {StrArg(0, "nowhere"), kxw::Arg(1, Ref(kA)), IntArg(2, 1)});
  // If the command answered without keyword 2, this 7 would be replaced by 1.
  s.Assign(Ref(kY), N(7));
  s.Cmd(kxw::cmd::kLabelExists, {StrArg(0, "SYSTEM_START"), kxw::Arg(1, Ref(kY))});  // without keyword 2
  s.End();
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Int(kX), 1);
  EXPECT_EQ(Float(kA), 0.0);
  EXPECT_EQ(Int(kY), 7);
}
