// String literals decoded as command arguments: after their first run the decoder copies the text
// they gave. Every later run gives the same text and leaves the evaluator as running the literal
// does, also after another script's load has set the opcode table up again.
#include <functional>
#include <string>
#include <vector>

#include "e2e/runtime_test_support.h"
#include "e2e/vm_game_fixture.h"

using kxw::Bytecode;
using kxw::GameSpec;
using kxw::ScriptWriter;

namespace {

constexpr uint16_t kK = 1000, kFound = 1001, kX = 1002;

Bytecode Elem(uint16_t id, const Bytecode& index) {
  Bytecode b;
  b.ArrayBegin(id);
  b.Then(index);
  return b.SubscriptEnd();
}

// loop 3 { k += 1; found[k] := label exists `name`; `extra` }
void LabelTestLoop(ScriptWriter& s, const Bytecode& name, const std::function<void(ScriptWriter&)>& extra) {
  s.Loop(N(3));
  s.Assign(Ref(kK), N(1), 1);
  s.Cmd(kxw::cmd::kLabelExists, {IntArg(2, 1), Arg(1, Elem(kFound, V(kK))), Arg(0, name)});
  if (extra) extra(s);
  s.EndLoop();
}

ScriptThreadContext* MainContext() {
  return static_cast<ScriptThreadContext*>(FindTreeNode(&ThreadTreeRoot, "SYSTEM", 0)->payload);
}

GameSpec LabelGame() {
  GameSpec g;
  g.decls.push_back(VmGameTest::IntVar(kK));
  g.decls.push_back(VmGameTest::IntVar(kFound, 0, {4}));
  g.decls.push_back(VmGameTest::IntVar(kX));
  return g;
}

}  // namespace

TEST_F(VmGameTest, LiteralArgumentsGiveTheirTextOnEveryRun) {
  struct Case {
    const char* what;
    Bytecode name;
    int64_t found;
  };
  // The escape makes a tab: the copied text must be the evaluated one, not the literal's bytes.
  const std::vector<Case> cases = {
      {"a name with an escape", Bytecode().StrRaw("a\\tb", '"'), 1},
      {"the literal's own bytes", Bytecode().StrRaw("a\tb", '"'), 1},
      {"an escape that names nothing", Bytecode().StrRaw("a\\qb", '"'), 0},
      {"a literal and a concatenation", Bytecode().Str("a\t").Str("b").Add(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    GameSpec g = LabelGame();
    ScriptWriter s(0, "main.txt");
    s.Label("SYSTEM_START");
    LabelTestLoop(s, c.name, nullptr);
    s.End();
    s.Label("a\tb");
    s.End();
    g.scripts.push_back(s);
    ASSERT_EQ(Start(g), 0);
    RunFrames(1);
    EXPECT_EQ(TakeError(), 0);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(Int(kFound, k), c.found) << k;
  }
}

TEST_F(VmGameTest, LiteralLabelNameLeavesEntryZeroAsItsRunDoes) {
  // An empty parameter expression takes entry 0 as the evaluation before it left it: the call's label
  // name, a string, whose numeric parts are 0 (not the 9 of the assignment before the call).
  GameSpec g = LabelGame();
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Loop(N(2));
  s.Assign(Ref(kX), N(9));
  s.Call("r", {Arg(1, Bytecode())});
  s.Assign(Ref(kK), N(1), 1);
  s.EndLoop();
  s.End();
  s.Label("r");
  s.Return();
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Int(kK), 2);
  EXPECT_EQ(MainContext()->call_int_params[1][1], 0);
}

TEST_F(VmGameTest, LiteralArgumentsAfterAnotherScriptLoads) {
  // The first call loads the second script, which sets the opcode table up again for its label
  // names: the literal is checked anew and still gives its text.
  GameSpec g = LabelGame();
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  LabelTestLoop(s, Bytecode().Str("far"), [](ScriptWriter& w) { w.Call("far"); });
  s.End();
  ScriptWriter far(1, "far.txt");
  far.Label("far");
  far.Assign(Ref(kX), N(1), 1);
  far.Return();
  g.scripts.push_back(s);
  g.scripts.push_back(far);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Int(kX), 3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(Int(kFound, k), 1) << k;
}

// The call's parameters read back by the routine through the real system variables.
using VmLiteralCallTest = RuntimeGameTest;

TEST_F(VmLiteralCallTest, RepeatedLiteralCallFilesItsArgumentsAfterEachReturn) {
  // loop 3 { k += 1; call r p1=5 p3="abc" }, r: n[k] = parameter 1; t[k] = parameter 3; `between`;
  // return. The return decodes no records and another decode may write a text at the call's text
  // position: every call still gives its own value and text.
  constexpr uint16_t kN = 1003, kT = 1004, kParamInts = 0x32, kParamTexts = 0x34;
  struct Case {
    const char* what;
    std::function<void(ScriptWriter&)> between;
  };
  const std::vector<Case> cases = {
      {"only the return's decode", nullptr},
      {"a decode of another text at the same position",
       [](ScriptWriter& w) {
         w.Cmd(kxw::cmd::kLabelExists, {IntArg(2, 1), Arg(0, Bytecode().Str("zz")), Arg(1, Elem(kFound, V(kK)))});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    GameSpec g = LabelGame();
    g.decls.push_back(VmGameTest::IntVar(kN, 0, {4}));
    kxw::VarDecl texts = VmGameTest::StrVar(kT);
    texts.dims = {4};
    g.decls.push_back(texts);
    // The call's integer and text parameters, read as system variables.
    g.decls.push_back(VmGameTest::IntVar(kParamInts, 0, {11}));
    kxw::VarDecl param_texts = VmGameTest::StrVar(kParamTexts);
    param_texts.dims = {11};
    g.decls.push_back(param_texts);
    ScriptWriter s(0, "main.txt");
    s.Label("SYSTEM_START");
    s.Loop(N(3));
    s.Assign(Ref(kK), N(1), 1);
    s.Call("r", {IntArg(1, 5), StrArg(23, "abc")});
    s.EndLoop();
    s.End();
    s.Label("r");
    s.Assign(Elem(kN, V(kK)), Elem(kParamInts, N(1)));
    s.Assign(Elem(kT, V(kK)), Elem(kParamTexts, N(3)), 0, kxw::expr_type::kString);
    if (c.between) c.between(s);
    s.Return();
    g.scripts.push_back(s);
    ASSERT_EQ(Start(g), 0);
    RunFrames(1);
    EXPECT_EQ(TakeError(), 0);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(Int(kN, k), 5) << k;
      EXPECT_EQ(Str(kT, k), "abc") << k;
    }
  }
}
