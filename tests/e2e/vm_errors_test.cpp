// The numbered errors of the virtual machine, raised by writer-made games: malformed compiled files
// at start-up, and scripts that misuse commands while they run. Every one stops the engine.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "e2e/vm_game_fixture.h"
#include "script/vm/command_table.h"
#include "script/vm/script_thread.h"

using kxw::Bytecode;
using kxw::GameSpec;
using kxw::ScriptWriter;
namespace cmd = kxw::cmd;

namespace {

// Id of the one string variable that Game declares. Scripts write to it when they need a valid
// target, and the label test uses it as a target of the wrong type.
constexpr uint16_t kS = 1000;

// A game whose script 0 starts at SYSTEM_START with the instructions that `body` writes. Its error
// texts print every argument, so that tests see them in order.
GameSpec Game(const std::function<void(ScriptWriter&)>& body) {
  GameSpec g;
  // The bars keep the arguments apart, so an expected text such as "101300: {31}|{31}|{30}" pins
  // their order as well as their values. The last argument of 101600 is a number, the depth 64,
  // hence %d.
  g.error_texts = {{101300, "%s|%s|%s"}, {101600, "%s|%s|%d"}, {101400, "%s|%s"}, {101293, "%s|%s"},
                   {101420, "%s"},       {100230, "%s"},       {102130, "%s|%s"}, {108180, "%s"}};
  g.decls.push_back(VmGameTest::StrVar(kS));
  // The name matters to the state string cases: StateNaming("main.txt") refers to this script,
  // while "other.txt" matches none and gives 102130.
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  // No end command is added after the body. A body that should finish without an error must write
  // End itself, and the case that runs past the script's end relies on this.
  body(s);
  g.scripts.push_back(s);
  return g;
}

// A thread state string with every depth 0 that names the script `name`.
std::string StateNaming(const std::string& name) {
  // Numbers are written as letters, one per four bits, 'a' for 0 up to 'p' for 15, high digit
  // first. The layout is 8 header bytes, 10 letters for five byte values, 16 for two words, 8 for
  // the name's length, then the name itself. The block depth therefore sits at indices 8 and 9,
  // which the damaged cases overwrite.
  std::string st;
  for (char c = 1; c <= 8; ++c) st += c;
  st += "aaaaaaaaaa";  // block depth, reserved, call depth, loop depth, reserved
  st +=
      "aaaaaaaa"
      "aaaaaaaa";  // text word, program counter
  char len[9];
  // The length of "main.txt" is 8, so the first seven shifts give 'a' and the last, by 0, gives
  // 'i': "aaaaaaai".
  for (int i = 0; i < 8; ++i) len[i] = static_cast<char>('a' + ((name.size() >> (28 - 4 * i)) & 15));
  // The terminator is needed because len is appended below as a C string.
  len[8] = 0;
  return st + len + name;
}

struct RunCase {
  const char* what;
  int32_t code;
  std::function<void(ScriptWriter&)> body;
  // The error's text ("code: arguments"), {n} standing for the name of command n; null: the code only.
  const char* text = nullptr;
};

// `text` with every {n} replaced by the name of command n.
std::string WithCommandNames(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    // A brace that is never closed is copied like any other character, and so is a %s in the
    // expected text.
    const char* close = *p == '{' ? std::strchr(p, '}') : nullptr;
    if (close == nullptr) {
      out += *p;
      continue;
    }
    // atoi stops at the closing brace, so "{31}" gives 31. Moving p to that brace lets the loop's
    // increment step past it.
    out += CommandName(static_cast<uint8_t>(std::atoi(p + 1)));
    p = close;
  }
  return out;
}

}  // namespace

TEST_F(VmGameTest, ScriptErrorsStopTheEngine) {
  const RunCase cases[] = {
      {"unassigned command slot", 900050, [](ScriptWriter& s) { s.Cmd(cmd::kUnassigned45); }},
      {"else without a block", 101300, [](ScriptWriter& s) { s.Cmd(cmd::kBlockElse); }, "101300: {31}|{31}|{30}"},
      {"else-if without a block", 101300, [](ScriptWriter& s) { s.Cmd(cmd::kBlockElseIf, {IntArg(0, 1)}); },
       "101300: {11}|{11}|{30}"},
      {"block end without a block", 101300, [](ScriptWriter& s) { s.Cmd(cmd::kBlockEnd); }, "101300: {34}|{34}|{30}"},
      {"leave more blocks than open", 101300,
       [](ScriptWriter& s) {
         s.If(N(1));
         // Only one block is open here, so leaving two asks for one more than exists.
         s.Leave(2);
         s.EndIf();
       },
       "101300: {32}|{32}|{30}"},
      {"break without a loop", 101300, [](ScriptWriter& s) { s.Break(); }, "101300: {42}|{42}|{41}"},
      {"continue more loops than open", 101300,
       [](ScriptWriter& s) {
         s.Loop(N(2));
         // One loop is open and two are asked for. The error names the continue command and the
         // loop command that should have opened them.
         s.Continue(2);
         s.EndLoop();
       },
       "101300: {43}|{43}|{41}"},
      {"return at the main thread's top", 101300, [](ScriptWriter& s) { s.Return(); }, "101300: {62}|{62}|{29}"},
      {"loop end without a loop", 108120, [](ScriptWriter& s) { s.Cmd(cmd::kLoopEnd); }},
      {"jump to a missing label", 108180, [](ScriptWriter& s) { s.Jump("nowhere"); }, "108180: nowhere"},
      {"call of a missing label", 108180, [](ScriptWriter& s) { s.Call("nowhere"); }},
      {"64 nested loops", 101600,
       [](ScriptWriter& s) {
         // The 64th loop is the one refused: a depth of 63 is still accepted, as the jump test
         // below shows.
         for (int i = 0; i < 64; ++i) s.Loop(N(1));
         for (int i = 0; i < 64; ++i) s.EndLoop();
       },
       "101600: {41}|{41}|64"},
      {"64 nested blocks", 101600,
       [](ScriptWriter& s) {
         for (int i = 0; i < 64; ++i) s.If(N(1));
         for (int i = 0; i < 64; ++i) s.EndIf();
       },
       "101600: {30}|{30}|64"},
      {"ending a missing thread", 101400, [](ScriptWriter& s) { s.Cmd(cmd::kThreadEnd, {StrArg(0, "ghost")}); },
       "101400: {78}|%s"},
      {"starting a missing thread without a label", 101400,
       [](ScriptWriter& s) {
         // With no label given, there is nowhere to start a new thread, so the missing name itself
         // is the error. The next case does give a label under keyword 34 and fails on that label
         // instead.
         s.Cmd(cmd::kThreadStart, {StrArg(0, "ghost"), IntArg(1, 1)});
       },
       "101400: {77}|ghost"},
      {"starting at a missing label", 108180,
       [](ScriptWriter& s) {
         s.Cmd(cmd::kThreadStart, {StrArg(0, "t"), StrArg(34, "nowhere")});
       }},
      {"ending SYSTEM by name", 101420, [](ScriptWriter& s) { s.Cmd(cmd::kThreadEnd, {StrArg(0, "SYSTEM")}); }},
      {"the main thread ending itself", 101420, [](ScriptWriter& s) { s.Cmd(cmd::kThreadEnd); }, "101420: {78}"},
      {"a thread path naming a folder", 101293,
       [](ScriptWriter& s) {
         s.Cmd(cmd::kThreadStart, {StrArg(0, "a/"), StrArg(34, "SYSTEM_START")});
       }},
      {"a thread under a missing folder", 100230,
       [](ScriptWriter& s) {
         s.Cmd(cmd::kThreadStart, {StrArg(0, "nofolder/t"), StrArg(34, "SYSTEM_START")});
       },
       "100230: nofolder"},
      {"a state string without its header", 900000,
       [](ScriptWriter& s) { s.Cmd(cmd::kThreadStart, {StrArg(35, "aaaaaaaaaaaa")}); }},
      {"a state string with a letter out of range", 900000,
       [](ScriptWriter& s) {
         std::string st = StateNaming("main.txt");
         // Index 9 is the low digit of the block depth, and 'q' is one past 'p', the last valid
         // letter.
         st[9] = 'q';
         s.Cmd(cmd::kThreadStart, {StrArg(35, st)});
       }},
      {"a state string with a block depth above 64", 900000,
       [](ScriptWriter& s) {
         std::string st = StateNaming("main.txt");
         // 'e' is 4 and 'b' is 1, so the depth reads as 0x41, which is 65.
         st[8] = 'e';  // 0x41 blocks
         st[9] = 'b';
         s.Cmd(cmd::kThreadStart, {StrArg(35, st)});
       }},
      {"a state string cut short", 900000,
       [](ScriptWriter& s) { s.Cmd(cmd::kThreadStart, {StrArg(35, StateNaming("main.txt").substr(0, 30))}); }},
      {"a state string naming an unknown script", 102130,
       [](ScriptWriter& s) { s.Cmd(cmd::kThreadStart, {StrArg(35, StateNaming("other.txt"))}); },
       "102130: {77}|other.txt"},
      {"the label test answering into a string variable", 101140,
       [](ScriptWriter& s) {
         s.Cmd(cmd::kLabelExists, {StrArg(0, "SYSTEM_START"), Arg(1, Ref(kS)), IntArg(2, 1)});
       }},
      {"running past the script's end", 900000, [](ScriptWriter& s) { s.Assign(Ref(kS), T("x")); }},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework calls SetUp and TearDown once per test, not per case. An error stops the
    // engine, so each case tears down the previous one and starts a fresh engine; the last is torn
    // down by the framework.
    TearDown();
    SetUp();
    // Start-up must succeed, which proves that the error comes from running the script and not
    // from loading it.
    ASSERT_EQ(Start(Game(c.body)), 0);
    EXPECT_TRUE(TheFakeNotices.ErrorCodes().empty());  // no reset: it would drop the game's texts
    RunFrames(3);
    if (c.text == nullptr) {
      EXPECT_EQ(TakeError(), c.code);
    } else {
      EXPECT_EQ(TakeErrorText(), WithCommandNames(c.text));
    }
  }
}

// A jump takes the depths of the label it lands on: too many blocks name the block command, too many
// loops the loop command.
TEST_F(VmGameTest, JumpsBeyondTheStackDepthNameTheStackThatIsFull) {
  struct Case {
    int8_t blocks, loops;
    const char* text;
  };
  // The third case is the boundary: 63 blocks and 63 loops together are accepted. A null text here
  // means that no error is expected, unlike in RunCase.
  const Case cases[] = {{64, 0, "101600: {30}|{30}|64"}, {0, 64, "101600: {41}|{41}|64"}, {63, 63, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.blocks) << " blocks, " << int(c.loops) << " loops");
    TearDown();
    SetUp();
    GameSpec g = Game([](ScriptWriter& s) {
      s.Jump("deep");
      s.End();
    });
    // The label is added directly with the depths of the case, so the script needs no nested
    // blocks or loops around it.
    g.extra_labels.push_back(kxw::LabelSpec{"deep", 1, 0, c.blocks, c.loops});
    ASSERT_EQ(Start(g), 0);
    RunFrames(1);
    EXPECT_EQ(TakeErrorText(), c.text ? WithCommandNames(c.text) : "");
  }
}

TEST_F(VmGameTest, ErrorHeaderNamesTheScriptFileAndLine) {
  GameSpec g;
  ScriptWriter s(0, "scenario\\start.txt");
  s.Label("SYSTEM_START");
  s.SetLine(40);
  s.Cmd(cmd::kWait, {IntArg(0, 1)});
  s.Jump("missing");
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(3);
  const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
  // Three frames ran but only one notice may exist, since the engine stops at the first error. The
  // check also guards the index below.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, 108180);
  EXPECT_EQ(seen[0].script_file, "scenario\\start.txt");
  EXPECT_EQ(seen[0].line, 41);
}

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

// A case damages the game in one of two ways: `change` edits the description before the files are
// made from it, while `replace` swaps a finished file for other bytes, or removes it when the
// content is nullopt.
struct StartCase {
  const char* what;
  int32_t code;
  std::function<void(GameSpec&)> change;
  std::vector<VmGameTest::Replacement> replace;
};

}  // namespace

TEST_F(VmGameTest, MalformedCompiledFilesFailStartUp) {
  // Called again for every case, so that one case's change can't leak into the next.
  const auto start_game = [] { return Game([](ScriptWriter& s) { s.End(); }); };
  // Supplies well-formed file contents; each copy below is then damaged in a single place, so that
  // only that damage can cause the error.
  const GameSpec base = start_game();
  std::vector<uint8_t> short_script = base.scripts[0].File();
  short_script.resize(short_script.size() - 1);
  std::vector<uint8_t> bad_count = base.scripts[0].File();
  bad_count[8] = 0xFF;  // instruction count no longer matches the section sizes
  std::vector<uint8_t> cut_table = kxw::CommandTableFile(base.schema);
  cut_table.resize(cut_table.size() - 10);
  std::vector<uint8_t> cut_labels = kxw::LabelFile({kxw::LabelSpec{"SYSTEM_START"}});
  cut_labels.resize(cut_labels.size() - 3);
  const StartCase cases[] = {
      {"a variable file of another version", 105000, [](GameSpec& g) { g.variable_version = 461; }, {}},
      {"a window width of 127", 901020, [](GameSpec& g) { g.config.width = 127; }, {}},
      {"a width of 0 with a height", 901020, [](GameSpec& g) { g.config.width = 0; }, {}},
      {"a frame-thread value of 2", 901020, [](GameSpec& g) { g.config.frame_thread = 2; }, {}},
      {"a title of 129 bytes", 901000, [](GameSpec& g) { g.config.title = std::string(129, 'T'); }, {}},
      {"a title longer than the file", 104010, [](GameSpec& g) { g.config.title_length = 20; }, {}},
      {"a declaration beyond the variable count",
       900070,
       [](GameSpec& g) { g.decls.push_back(VmGameTest::IntVar(2001)); },
       {}},
      {"no SYSTEM_START label", 108180, [](GameSpec& g) { g.scripts[0] = ScriptWriter(0, "main.txt"); }, {}},
      {"a script list number beyond its count",
       901030,
       nullptr,
       {{"chbin\\kxt_list.kxb", kxw::ScriptListFile({{0, "main.txt"}, {5, "x.txt"}}, 2)}}},
      {"a script list cut short",
       104010,
       nullptr,
       {{"chbin\\kxt_list.kxb", kxw::ScriptListFile({{0, "main.txt"}}, 3)}}},
      {"a missing script file", 104060, nullptr, {{"chbin\\kxt00000.kxb", std::nullopt}}},
      {"a script shorter than its sections", 104010, nullptr, {{"chbin\\kxt00000.kxb", short_script}}},
      {"a script whose count disagrees with its sections", 104010, nullptr, {{"chbin\\kxt00000.kxb", bad_count}}},
      {"a command table cut short", 104010, nullptr, {{"chbin\\kxc.kxb", cut_table}}},
      {"a label file cut short", 104010, nullptr, {{"chbin\\kxl.kxb", cut_labels}}},
      {"a variable count file cut short", 104010, nullptr, {{"chbin\\kxt.kxb", Bytes({0, 0, 0, 0, 0xCE, 1})}}},
      {"a missing command table", 104060, nullptr, {{"chbin\\kxc.kxb", std::nullopt}}},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    GameSpec g = start_game();
    // Cases that only replace files have a null `change`, and calling an empty std::function would
    // throw.
    if (c.change) c.change(g);
    // No frame is run here: the failure must come from Start itself, with the error already
    // recorded when it returns.
    EXPECT_NE(Start(g, false, c.replace), 0);
    EXPECT_EQ(TakeError(), c.code);
  }
}

TEST_F(VmGameTest, DamagedInstructionsAreRefusedAtLoad) {
  struct Damage {
    const char* what;
    std::function<void(ScriptWriter&)> apply;
  };
  const Damage cases[] = {
      {"a command number of 100", [](ScriptWriter& s) { s.instructions()[0].command = 100; }},
      {"a keyword id of 100", [](ScriptWriter& s) { s.instructions()[0].args.push_back(IntArg(100, 1)); }},
      {"more than 99 argument records", [](ScriptWriter& s) { s.instructions()[0].args.assign(100, IntArg(0, 1)); }},
      {"a label name outside the data section",
       [](ScriptWriter& s) {
         // Needs an instruction with an argument at index 0, which is why the script below is a
         // jump: its first argument holds the label name.
         s.instructions()[0].args[0].is_index = true;  // the expression's length becomes 1000 at offset 0
         s.instructions()[0].args[0].index = 1000;
       }},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    TearDown();
    SetUp();
    // The jump's target exists, so the undamaged script has nothing to refuse. It would loop
    // forever, but it never runs because loading fails.
    GameSpec g = Game([](ScriptWriter& s) { s.Jump("SYSTEM_START"); });
    // The damage is done to the script already stored in the spec, after the writer has produced
    // valid instructions.
    d.apply(g.scripts[0]);
    EXPECT_NE(Start(g), 0);
    EXPECT_EQ(TakeError(), 104010);
  }
}

TEST_F(VmGameTest, GameRunsFromAPack) {
  GameSpec g = Game([](ScriptWriter& s) {
    s.Assign(Ref(kS), T("from the pack"));
    s.End();
  });
  // The second argument selects the pack; the start-up cases above pass false. Reading the string
  // back afterwards proves that the script was loaded and also ran.
  ASSERT_EQ(Start(g, true), 0);
  RunFrames(2);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Str(kS), "from the pack");
}
