// Loading compiled scripts and data files: label names resolved at load, per-script declarations,
// and the configuration's limits.
#include "e2e/vm_game_fixture.h"
#include "script/vm/compiled_files.h"
#include "script/vm/debug_mode.h"
#include "script/vm/labels.h"
#include "script/vm/script_loader.h"

using kxw::Bytecode;
using kxw::GameSpec;
using kxw::ScriptWriter;

namespace {

// Variable numbers: `kX` counts or traces calls, `kName` holds a label name, and `kLocal` is
// declared for one script.
constexpr uint16_t kX = 1000, kName = 1001, kLocal = 1500;

}  // namespace

TEST_F(VmGameTest, ConstantLabelNamesAreResolvedAtLoad) {
  GameSpec g;
  g.decls = {IntVar(kX), StrVar(kName, "routine")};
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  // Labels take no instruction slot, so this jump is instruction 0 and its arguments are found in
  // `arg_records[0]`.
  s.Jump("target");  // 0: constant: resolved
  s.Label("target");
  s.Call("routine", {IntArg(1, 1)});     // 1: constant: resolved
  s.CallExpr(V(kName), {IntArg(1, 2)});  // 2: built from a variable: by name at run time
  s.End();                               // 3
  s.Label("routine");
  // Computes kX * 10 + 1, which records the number of calls in the digits: 0 becomes 1, then 11. A
  // missed call would leave 1.
  s.Assign(Ref(kX), Bytecode().Var(kX).Int(10).Mul().Int(1).Add());
  s.Return();
  g.scripts.push_back(s);
  // Asked after the script is in `g`, because a label's index is its place in the sorted table of
  // the game's labels.
  const int32_t target = kxw::GameLabelIndex(g, "target");
  const int32_t routine = kxw::GameLabelIndex(g, "routine");
  ASSERT_EQ(Start(g), 0);
  const ScriptFileRecord* r = LoadedScriptTable[0];
  ASSERT_NE(r, nullptr);
  // A resolved jump keeps its target in the length field, as the mark plus the label index.
  EXPECT_EQ(r->arg_records[0][0].length, kResolvedLabelMark + static_cast<uint32_t>(target));
  const ArgRecord& call = r->arg_records[1][0];
  // Index 0 is not cached (the next test); these names sort "routine" elsewhere.
  ASSERT_NE(routine, 0);
  // A resolved call keeps the index in two byte fields, low byte in `expr_type` and high byte in
  // `assign_op`. Index 2, for example, would be 2 and 0.
  EXPECT_EQ(call.expr_type | call.assign_op << 8, routine);
  const ArgRecord& dynamic = r->arg_records[2][0];
  // Zero in both fields means not resolved, which is why a label whose index really is 0 cannot be
  // told apart from an unresolved one.
  EXPECT_EQ(dynamic.expr_type, 0);
  EXPECT_EQ(dynamic.assign_op, 0);
  RunFrames(5);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Int(kX), 11);  // both calls reached the routine
}

TEST_F(VmGameTest, LabelIndexZeroIsFoundByNameWhenCalled) {
  // Index 0 cannot be cached in the call record: the call finds the label by name each time. The
  // routine takes whichever name sorts first by hash.
  std::vector<kxw::LabelSpec> names = {{"SYSTEM_START"}};
  for (const char* name : {"a0", "b1", "c2", "d3", "e4", "f5"}) names.push_back(kxw::LabelSpec{name});
  const std::string first = kxw::SortLabels(names)[0].name;
  // The routine must differ from the entry label, or the calls would lead back to the start of the
  // script.
  ASSERT_NE(first, "SYSTEM_START");
  GameSpec g;
  g.decls = {IntVar(kX)};
  ScriptWriter t(0, "main.txt");
  t.Label("SYSTEM_START");
  t.Call(first);
  t.Call(first);
  // The same call instruction again and again: the label its literal name found is kept.
  t.Loop(N(3));
  t.Call(first);
  t.EndLoop();
  t.End();
  t.Label(first);
  t.Assign(Ref(kX), N(1), 1);
  t.Return();
  // The unused candidates still go into the label table, so that it holds the same names that were
  // sorted above and `first` keeps index 0.
  for (const kxw::LabelSpec& l : names) {
    if (l.name != first && l.name != "SYSTEM_START") g.extra_labels.push_back(kxw::LabelSpec{l.name, 9999, 0});
  }
  g.scripts = {t};
  ASSERT_EQ(kxw::GameLabelIndex(g, first), 0);
  ASSERT_EQ(Start(g), 0);
  const ArgRecord& call = LoadedScriptTable[0]->arg_records[1][0];
  EXPECT_EQ(call.expr_type | call.assign_op << 8, 0);
  RunFrames(2);
  EXPECT_EQ(TakeError(), 0);
  // Two calls in a row plus three from the loop, each adding 1.
  EXPECT_EQ(Int(kX), 5);
}

TEST_F(VmGameTest, ScriptDeclarationsApplyOnFirstEntry) {
  GameSpec g;
  g.decls = {IntVar(kX)};
  kxw::VarDecl local = IntVar(kLocal, 41);
  // Scope 2 with script 1 ties the declaration to b.txt, so it takes effect when that script is
  // first entered and not at the start of the game.
  local.scope = 2;
  local.script = 1;
  g.decls.push_back(local);
  ScriptWriter a(0, "a.txt");
  a.Label("SYSTEM_START");
  a.Cmd(kxw::cmd::kWait, {IntArg(0, 1)});
  a.Call("in_b");
  a.Call("in_b");
  a.End();
  g.scripts.push_back(a);
  ScriptWriter b(1, "b.txt");
  b.Label("in_b");
  b.Assign(Ref(kLocal), N(1), 1);
  b.Return();
  g.scripts.push_back(b);
  ASSERT_EQ(Start(g), 0);
  // Before any frame has run, b.txt is not loaded and its variable has no type yet.
  EXPECT_EQ(GetVarRecord(kLocal)->type, kVarTypeNone);
  EXPECT_EQ(LoadedScriptTable[1], nullptr);
  RunFrames(3);
  EXPECT_EQ(TakeError(), 0);
  // If the second call declared the variable again, it would go back to 41 and end at 42.
  EXPECT_EQ(Int(kLocal), 43);  // declared once with 41, then incremented twice
}

TEST(EngineConfig, LimitsAndDerivedSizes) {
  InstallFakeNotices();
  struct Case {
    int32_t width, height;
    std::string title;
    int32_t error;
    int32_t texture_width;
  };
  // A size of 0 by 0 takes the desktop's, but a single zero is refused. The texture width is a
  // power of two from 256 to 4096 that covers the width where it can: 128 gives 256, 640 gives
  // 1024, and 5000 stops at 4096. A title may have 128 bytes, not 129.
  const Case cases[] = {
      {0, 0, "t", 0, 2048},  // the default backend's desktop is 1920x1080
      {0, 480, "t", 901020, 0},
      {127, 480, "t", 901020, 0},
      {8193, 480, "t", 901020, 0},
      {128, 16, "t", 0, 256},
      {640, 480, "t", 0, 1024},
      {256, 480, "t", 0, 256},
      {5000, 480, "t", 0, 4096},
      {640, 480, std::string(128, 'x'), 0, 1024},
      {640, 480, std::string(129, 'x'), 901000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " title " << c.title.size());
    // Error reporting and the configuration are global, so both are cleared to keep one case from
    // showing up in the next.
    ResetErrorReporting();
    ResetEngineConfig();
    kxw::EngineConfigSpec config;
    config.width = c.width;
    config.height = c.height;
    config.title = c.title;
    config.debug = 1;
    const std::vector<uint8_t> image = kxw::EngineConfigFile(config);
    const int result = InstallEngineConfigImage(image.data(), static_cast<uint32_t>(image.size()), "cfg");
    // The codes are read before `Take` empties the record.
    const std::vector<int32_t> codes = TheFakeNotices.ErrorCodes();
    TheFakeNotices.Take();
    EXPECT_EQ(codes.empty() ? 0 : codes[0], c.error);
    // The return value and the reported error must agree: zero exactly when nothing was reported.
    EXPECT_EQ(result == 0, c.error == 0);
    if (c.error == 0) {
      EXPECT_EQ(EngineConfig.frame_texture_width, c.texture_width);
      EXPECT_EQ(std::string(EngineConfig.game_title), c.title);
      EXPECT_EQ(DebugMode, 1);
    }
  }
  // An empty title becomes one space.
  ResetEngineConfig();
  kxw::EngineConfigSpec config;
  config.title = "";
  const std::vector<uint8_t> image = kxw::EngineConfigFile(config);
  ASSERT_EQ(InstallEngineConfigImage(image.data(), static_cast<uint32_t>(image.size()), "cfg"), 0);
  EXPECT_STREQ(EngineConfig.game_title, " ");
  // A plain `TEST` has no fixture to tear down, so the globals are put back by hand here.
  ResetEngineConfig();
  RemoveFakeNotices();
  ResetErrorReporting();
}

TEST(LabelTable, SearchFindsEveryLabelAndRefusesTruncation) {
  InstallFakeNotices();
  ResetErrorReporting();
  std::vector<kxw::LabelSpec> labels;
  for (int i = 0; i < 300; ++i)
    labels.push_back(kxw::LabelSpec{"label" + std::to_string(i), static_cast<uint32_t>(i), 3});
  const std::vector<uint8_t> image = kxw::LabelFile(labels);
  // The bytes stay whole and just the length passed in is shortened, so the loader has to judge by
  // that length. The last case lacks a single byte.
  for (size_t cut : {size_t{0}, size_t{1035}, image.size() - 1}) {
    EXPECT_NE(InstallLabelImage(image.data(), static_cast<uint32_t>(cut), "kxl"), 0);
    ResetErrorReporting();
  }
  ASSERT_EQ(InstallLabelImage(image.data(), static_cast<uint32_t>(image.size()), "kxl"), 0);
  const std::vector<kxw::LabelSpec> sorted = kxw::SortLabels(labels);
  for (size_t i = 0; i < sorted.size(); ++i) {
    // The search returns the label's position in the writer's sort order, so loader and writer
    // must order names the same way.
    EXPECT_EQ(FindLabel(sorted[i].name.c_str(), static_cast<uint32_t>(sorted[i].name.size())), static_cast<int32_t>(i));
  }
  // The loop above made label0 to label299, so this name is absent and gives -1.
  EXPECT_EQ(FindLabel("label300", 8), -1);
  ResetLabelTable();
  RemoveFakeNotices();
  ResetErrorReporting();
}
