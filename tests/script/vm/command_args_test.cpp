// Argument decoding: kinds, check codes, keyword filing, string buffers, and the handlers that only
// decode or do nothing.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "e2e/vm_game_fixture.h"
#include "script/vm/command_args.h"
#include "script/vm/command_table.h"
#include "script/vm/compiled_files.h"

using kxw::Bytecode;
using kxw::GameSpec;
using kxw::KeywordSpec;
using kxw::ScriptWriter;

namespace {

constexpr uint16_t kX = 1000;

// A game whose command 0 has one integer keyword per check code (keyword k has code k) and whose
// script runs `body` once.
GameSpec CheckGame(const std::function<void(ScriptWriter&)>& body) {
  GameSpec g;
  g.config.width = 640;
  g.config.height = 480;
  g.decls.push_back(VmGameTest::IntVar(kX));
  g.schema[0].keywords.clear();
  for (uint8_t code = 0; code <= 28; ++code) {
    g.schema[0].keywords.push_back(KeywordSpec{"k" + std::to_string(code), kxw::kind::kInt, code});
  }
  g.schema[0].keywords.push_back(KeywordSpec{"text", kxw::kind::kString, 3});  // a check on a string: unused
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  body(s);
  s.End();
  g.scripts.push_back(s);
  return g;
}

}  // namespace

TEST_F(VmGameTest, CheckCodesBoundIntegerArguments) {
  struct Case {
    uint8_t code;
    int64_t value;
    int32_t error;
  };
  const Case cases[] = {
      {0, INT64_MIN, 0},
      {1, 0, 0},
      {1, -1, 101010},
      {2, 1, 0},
      {2, 0, 101010},
      {3, 1, 0},
      {3, 0x100000000, 0},  // only the low 32 bits count
      {3, -1, 101000},
      {3, 2, 101000},
      {6, 0, 101000},
      {11, 256, 0},
      {16, 127, 101000},
      {16, 128, 0},
      {22, 8192, 0},
      {22, 8193, 101000},
      {23, -1, 0},
      {23, 0xFFFFFF, 0},
      {23, 0x1000000, 101020},
      {23, -2, 101020},
      {24, 0xFFFFFF, 0},
      {24, 0x1000000, 101030},
      {24, -1, 101030},
      {25, 639, 0},
      {25, 640, 101000},
      {26, 479, 0},
      {26, 480, 101000},
      {27, 3, 0},
      {27, 4, 101210},
      {27, -5, 101220},
      {28, -5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " value " << c.value);
    TearDown();
    SetUp();
    ASSERT_EQ(Start(CheckGame([&](ScriptWriter& s) {
                s.Cmd(0, {Arg(c.code, Bytecode().I64(c.value))});
                s.Assign(Ref(kX), N(1));
              })),
              0);
    RunFrames(1);
    EXPECT_EQ(TakeError(), c.error);
    EXPECT_EQ(Int(kX), c.error == 0 ? 1 : 0);  // a failed check ends the turn before the next instruction
  }
}

namespace {

int32_t g_source_width = 0;
int32_t g_source_height = 0;
void TestWindowSize(int32_t* width, int32_t* height) {
  *width = g_source_width;
  *height = g_source_height;
}

}  // namespace

// The error texts carry the command and keyword names, the value and the bounds in that order; codes
// 25 and 26 take the bounds from the main window's logical size when a source is installed.
TEST_F(VmGameTest, CheckFailuresNameTheirBounds) {
  struct Case {
    uint8_t code;
    int64_t value;
    int32_t width, height;  // 0: no window size source
    const char* text;       // after the command name
  };
  const Case cases[] = {
      {1, -1, 0, 0, "101010: |k1|-1|0"},
      {2, -7, 0, 0, "101010: |k2|-7|1"},
      {8, 9, 0, 0, "101000: |k8|9|1|8"},
      {16, 127, 0, 0, "101000: |k16|127|128|1024"},
      {25, 640, 0, 0, "101000: |k25|640|0|639"},
      {26, -1, 0, 0, "101000: |k26|-1|0|479"},
      {25, 640, 800, 600, ""},
      {25, 800, 800, 600, "101000: |k25|800|0|799"},
      {26, 599, 800, 200, "101000: |k26|599|0|199"},
      {26, 199, 800, 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " value " << c.value);
    TearDown();
    SetUp();
    g_source_width = c.width;
    g_source_height = c.height;
    SetMainWindowSizeSource(c.width != 0 ? TestWindowSize : nullptr);
    GameSpec g = CheckGame([&](ScriptWriter& s) { s.Cmd(0, {Arg(c.code, Bytecode().I64(c.value))}); });
    g.error_texts = {{101000, "%s|%s|%d|%d|%d"}, {101010, "%s|%s|%d|%d"}};
    ASSERT_EQ(Start(g), 0);
    RunFrames(1);
    std::string expected = c.text;
    if (!expected.empty()) expected.insert(8, CommandName(0));
    EXPECT_EQ(TakeErrorText(), expected);
  }
  SetMainWindowSizeSource(nullptr);
}

TEST_F(VmGameTest, CheckFailureStopsDecodingAtThatPosition) {
  // Position 2 fails; position 3 (which would fail with another code) is never decoded.
  ASSERT_EQ(Start(CheckGame([](ScriptWriter& s) { s.Cmd(0, {IntArg(1, 5), IntArg(2, 0), IntArg(27, 9)}); })), 0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 101010);
}

TEST_F(VmGameTest, DecodingFilesKeywordsByPosition) {
  ASSERT_EQ(Start(CheckGame([](ScriptWriter& s) {
              s.Cmd(0, {IntArg(5, 1), IntArg(0, 7), IntArg(0, 9), StrArg(29, "abc")});
              s.Cmd(kxw::cmd::kWait, {IntArg(0, 1)});
            })),
            0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  // The wait decoded last: keyword 0 at position 1.
  EXPECT_EQ(CurrentArgCount, 1);
  EXPECT_EQ(ArgPosById[0], 1);
  EXPECT_EQ(ArgAt[1].int_value, 1);
  EXPECT_EQ(ArgPosById[5], 0);
}

TEST_F(VmGameTest, KeywordGivenTwiceTakesTheLaterPosition) {
  GameSpec g = CheckGame([](ScriptWriter& s) {
    s.Cmd(0, {IntArg(3, 1), IntArg(0, 7), IntArg(0, 9)});
    s.Cmd(kxw::cmd::kWait, {IntArg(0, 5)});
  });
  ASSERT_EQ(Start(g), 0);
  // Stop after the first instruction by running it directly.
  ObjectTreeNode* system = FindTreeNode(&ThreadTreeRoot, "SYSTEM", 0);
  CurrentThreadNode = system;
  CurrentThreadContext = static_cast<ScriptThreadContext*>(system->payload);
  CurrentInstructionIndex = 0;
  ASSERT_EQ(DecodeCommandArgs(0), 0);
  EXPECT_EQ(CurrentArgCount, 3);
  EXPECT_EQ(ArgPosById[0], 3);
  EXPECT_EQ(ArgIntValue(0), 9);
  EXPECT_EQ(ArgAt[2].int_value, 7);
  EXPECT_EQ(ArgKeywordAtPos(1), 3u);
}

TEST_F(VmGameTest, StringPositionBuffersAreMadeOnceAndReused) {
  std::vector<kxw::ArgSpec> args;
  for (int i = 0; i < 6; ++i) args.push_back(IntArg(0, 0));
  GameSpec g = CheckGame([&](ScriptWriter& s) {
    auto first = args;
    first.push_back(StrArg(29, "first"));
    auto second = args;
    second.push_back(StrArg(29, "second"));
    s.Cmd(0, first);
    s.Cmd(0, second);
  });
  ASSERT_EQ(Start(g), 0);
  ObjectTreeNode* system = FindTreeNode(&ThreadTreeRoot, "SYSTEM", 0);
  CurrentThreadNode = system;
  CurrentThreadContext = static_cast<ScriptThreadContext*>(system->payload);
  ResetCommandArgs();
  CurrentInstructionIndex = 0;
  ASSERT_EQ(DecodeCommandArgs(0), 0);
  char* buffer = ArgAt[7].str;
  ASSERT_NE(buffer, nullptr);
  EXPECT_STREQ(buffer, "first");
  EXPECT_EQ(ArgAt[6].str, nullptr);
  CurrentInstructionIndex = 1;
  ASSERT_EQ(DecodeCommandArgs(0), 0);
  EXPECT_EQ(ArgAt[7].str, buffer);
  EXPECT_STREQ(ArgStrValue(29), "second");
}

TEST_F(VmGameTest, DecodingFollowsTheSlotTheHandlerNames) {
  // The loader plans instruction 0 for command 0, where keyword 2 checks v >= 1. Decoded for the wait
  // command, which has no keyword 2, the value is filed unchecked; decoded for command 0 again, the
  // check is back.
  ASSERT_EQ(Start(CheckGame([](ScriptWriter& s) { s.Cmd(0, {IntArg(1, 4), IntArg(2, 0)}); })), 0);
  ObjectTreeNode* system = FindTreeNode(&ThreadTreeRoot, "SYSTEM", 0);
  CurrentThreadNode = system;
  CurrentThreadContext = static_cast<ScriptThreadContext*>(system->payload);
  CurrentInstructionIndex = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(DecodeCommandArgs(kxw::cmd::kWait), 0);
    EXPECT_EQ(TakeError(), 0);
    EXPECT_EQ(ArgPosById[2], 2);
    EXPECT_EQ(DecodeCommandArgs(0), -1);
    EXPECT_EQ(TakeError(), 101010);
    EXPECT_EQ(ArgIntValue(1), 4);
    StopFlag.store(0);
  }
}

TEST_F(VmGameTest, RecordOutsideTheDataFailsWhereItIsDecoded) {
  // The loader checks every record against the data section once; the failure itself comes when the
  // record is decoded, after the positions before it.
  GameSpec g = CheckGame([](ScriptWriter& s) {
    s.Assign(Ref(kX), N(3));
    s.Cmd(0, {IntArg(1, 6), IntArg(0, 0)});
  });
  kxw::ArgSpec& damaged = g.scripts[0].instructions()[1].args[1];
  damaged.is_index = true;  // the expression's length becomes 100000
  damaged.index = 100000;
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 104010);
  EXPECT_EQ(Int(kX), 3);
  EXPECT_EQ(ArgIntValue(1), 6);
}

TEST_F(VmGameTest, LiteralInstructionsLeaveEntryZeroAtTheirLastValue) {
  // The second command's empty expression takes entry 0 as the first command left it: its last
  // literal, 200, which passes check code 16 (128 to 1024) in every round; the 1 of the assignment
  // before it would not.
  ASSERT_EQ(Start(CheckGame([](ScriptWriter& s) {
              s.Loop(N(3));
              s.Assign(Ref(kX), N(1), 1);
              s.Cmd(0, {IntArg(0, 5), IntArg(1, 200)});
              s.Cmd(0, {Arg(16, Bytecode())});
              s.EndLoop();
            })),
            0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Int(kX), 3);
}

TEST_F(VmGameTest, LiteralArgumentsMeetTheWindowAsItIsNow) {
  // A literal inside the main window's width passes while the window is wide enough, and fails once
  // it has become narrower, though the same instruction ran before.
  static int32_t width = 640;
  width = 640;
  SetMainWindowSizeSource([](int32_t* w, int32_t* h) {
    *w = width;
    *h = 480;
  });
  ASSERT_EQ(Start(CheckGame([](ScriptWriter& s) {
              s.Loop(N(3));
              s.Cmd(0, {IntArg(25, 500)});
              s.Cmd(kxw::cmd::kWait, {IntArg(0, 1)});
              s.EndLoop();
            })),
            0);
  RunFrames(2);
  EXPECT_EQ(TakeError(), 0);
  width = 400;
  RunFrames(1);
  EXPECT_EQ(TakeError(), 101000);
  SetMainWindowSizeSource(nullptr);
}

TEST_F(VmGameTest, ArgumentOnlyCommandsEvaluateTheirArgumentsOnly) {
  // The arguments of command 14 are evaluated (an error in one stops the engine) and nothing else
  // happens; slot 9 does not even decode.
  GameSpec g;
  g.decls.push_back(IntVar(kX));
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(14, {IntArg(0, 1), StrArg(4, "x")});
  s.Cmd(kxw::cmd::kNoEffect9, {Arg(0, Bytecode().Var(999).Var(999).Add())});
  s.Assign(Ref(kX), N(1));
  s.Cmd(14, {Arg(0, Bytecode().Str("a").Int(1).Add())});  // string + number: 160010
  s.Assign(Ref(kX), N(2));
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  RunFrames(1);
  EXPECT_EQ(TakeError(), 160010);
  EXPECT_EQ(Int(kX), 1);
}

TEST_F(VmGameTest, CheckSwitchesAreWrittenFromKeywordTwoOn) {
  GameSpec g;
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(kxw::cmd::kSetCheckSwitches, {IntArg(0, 0), IntArg(2, 0), IntArg(99, 0x105)});
  s.End();
  g.scripts.push_back(s);
  ASSERT_EQ(Start(g), 0);
  ResetCheckSwitches();
  RunFrames(1);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(CheckSwitchTable[0], 1);  // keyword 0 is not a switch
  EXPECT_EQ(CheckSwitchTable[1], 0);
  EXPECT_EQ(CheckSwitchTable[98], 5);
  EXPECT_EQ(CheckSwitchTable[2], 1);
}

TEST(CommandTable, FileIsParsedWithEveryBoundChecked) {
  InstallFakeNotices();
  ResetErrorReporting();
  kxw::CommandTableOptions options;
  options.errno_texts = {"No error", "Operation not permitted"};
  options.write_map[0] = 0x41;
  options.write_map[255] = 0x99;
  const std::vector<uint8_t> image = kxw::CommandTableFile(kxw::DefaultCommandSchema(), options);
  // Every truncation is refused without reading past the image.
  for (size_t cut = 0; cut < image.size(); cut += 97) {
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(cut ? cut : 1));
    std::memcpy(copy, image.data(), cut);
    EXPECT_EQ(InstallCommandTableImage(copy, static_cast<uint32_t>(cut), "kxc"), -1);
    ResetErrorReporting();
  }
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(image.size()));
  std::memcpy(copy, image.data(), image.size());
  ASSERT_EQ(InstallCommandTableImage(copy, static_cast<uint32_t>(image.size()), "kxc"), 0);
  EXPECT_EQ(CommandNameTable.count, 100u);
  EXPECT_STREQ(CommandName(kxw::cmd::kCall), "call");
  EXPECT_STREQ(KeywordName(kxw::cmd::kCall, 11), "f1");
  EXPECT_EQ(KeywordKind(kxw::cmd::kCall, 11), kArgRaw);
  EXPECT_EQ(KeywordKind(kxw::cmd::kCall, 99), 0xFF);
  EXPECT_STREQ(CommandName(100), "");
  EXPECT_STREQ(ErrnoTextTable[1], "Operation not permitted");
  EXPECT_EQ(SystemVarWriteMap[0], 0x41);
  EXPECT_EQ(SystemVarWriteMap[255], 0x99);
  EXPECT_EQ(CommandHandlerTable[45], DefaultCommandHandler);
  EXPECT_EQ(CommandHandlerTable[9], CommandNoEffect);
  ResetCommandTable();
  RemoveFakeNotices();
  ResetErrorReporting();
}

// Handlers that other subsystems register stay in their slots when the table is filled again.
int32_t RegisteredHandler() { return 0; }

TEST(CommandTable, RegisteredHandlersSurviveReloads) {
  InstallFakeNotices();
  EXPECT_EQ(RegisterCommandHandler(kCommandSlots, RegisteredHandler), -1);
  ASSERT_EQ(RegisterCommandHandler(45, RegisteredHandler), 0);
  EXPECT_EQ(CommandHandlerTable[45], RegisteredHandler);
  const std::vector<uint8_t> image = kxw::CommandTableFile(kxw::DefaultCommandSchema());
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(image.size()));
  std::memcpy(copy, image.data(), image.size());
  ASSERT_EQ(InstallCommandTableImage(copy, static_cast<uint32_t>(image.size()), "kxc"), 0);
  EXPECT_EQ(CommandHandlerTable[45], RegisteredHandler);
  ResetCommandTable();
  EXPECT_EQ(CommandHandlerTable[45], RegisteredHandler);
  EXPECT_EQ(CommandHandlerTable[9], CommandNoEffect);
  // A null handler gives the slot back to the default.
  ASSERT_EQ(RegisterCommandHandler(45, nullptr), 0);
  EXPECT_EQ(CommandHandlerTable[45], DefaultCommandHandler);
  ResetCommandTable();
  EXPECT_EQ(CommandHandlerTable[45], DefaultCommandHandler);
  RemoveFakeNotices();
  ResetErrorReporting();
}

TEST_F(VmGameTest, LiteralDecodesCopyWhatTheFirstDecodeFiled) {
  // Instruction 0 holds only literals: after its first decode the later ones copy them, also into a
  // text buffer made again after the buffers were freed. Instruction 1 has no arguments: nothing of
  // instruction 0 stays given.
  GameSpec g = CheckGame([](ScriptWriter& s) {
    s.Cmd(0, {IntArg(5, 3), StrArg(29, "name"), IntArg(1, 8)});
    s.Cmd(0, {});
  });
  ASSERT_EQ(Start(g), 0);
  ObjectTreeNode* system = FindTreeNode(&ThreadTreeRoot, "SYSTEM", 0);
  CurrentThreadNode = system;
  CurrentThreadContext = static_cast<ScriptThreadContext*>(system->payload);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round == 2) ResetCommandArgs();
    CurrentInstructionIndex = 0;
    ASSERT_EQ(DecodeCommandArgs(0), 0);
    EXPECT_EQ(CurrentArgCount, 3);
    EXPECT_EQ(ArgIntValue(5), 3);
    EXPECT_STREQ(ArgStrValue(29), "name");
    EXPECT_EQ(ArgIntValue(1), 8);
    EXPECT_EQ(ArgPosById[29], 2);
    // What running the last literal leaves.
    EXPECT_EQ(ExprPendingResult.value, 8);
    EXPECT_EQ(ExprLastRef.is_ref, 0);
    CurrentInstructionIndex = 1;
    ASSERT_EQ(DecodeCommandArgs(0), 0);
    EXPECT_EQ(CurrentArgCount, 0);
    EXPECT_FALSE(ArgGiven(5) || ArgGiven(29) || ArgGiven(1));
  }
}

TEST_F(VmGameTest, LiteralDecodedAgainKeepsItsFilingAndTakesTheReferenceAsItIsNow) {
  // Instruction 0 decoded twice in a row files nothing anew but the references, which copy the
  // evaluator's last reference as it is at each decode; another instruction's decode in between, or
  // cleared tables, file it all again.
  GameSpec g = CheckGame([](ScriptWriter& s) {
    s.Cmd(0, {IntArg(5, 3), IntArg(1, 8)});
    s.Cmd(0, {IntArg(2, 4)});
  });
  ASSERT_EQ(Start(g), 0);
  ObjectTreeNode* system = FindTreeNode(&ThreadTreeRoot, "SYSTEM", 0);
  CurrentThreadNode = system;
  CurrentThreadContext = static_cast<ScriptThreadContext*>(system->payload);
  const auto decode = [](uint32_t index) {
    CurrentInstructionIndex = index;
    return DecodeCommandArgs(0);
  };
  const auto expect_first = [](uint32_t ref_var, int64_t ref_element) {
    EXPECT_EQ(CurrentArgCount, 2);
    EXPECT_EQ(ArgPosById[5], 1);
    EXPECT_EQ(ArgPosById[1], 2);
    EXPECT_FALSE(ArgGiven(2));
    EXPECT_EQ(ArgIntValue(5), 3);
    EXPECT_EQ(ArgIntValue(1), 8);
    EXPECT_EQ(ArgVarRef(5).var_id, ref_var);
    EXPECT_EQ(ArgVarRef(1).element, ref_element);
    EXPECT_EQ(ArgVarRef(1).is_ref, 0);
    EXPECT_EQ(ExprPendingResult.value, 8);
    EXPECT_EQ(ExprLastRef.is_ref, 0);
  };
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    if (round == 3) ResetCommandArgs();
    ExprLastRef.var_id = kX;
    ExprLastRef.element = round;
    ExprLastRef.is_ref = 1;
    ASSERT_EQ(decode(0), 0);
    expect_first(kX, round);
    ExprLastRef.var_id = kX + 1;
    ExprLastRef.element = 10 + round;
    ExprLastRef.is_ref = 1;
    ASSERT_EQ(decode(0), 0);
    expect_first(kX + 1, 10 + round);
    if (round == 1) continue;  // the next round's first decode is again a repeat
    ASSERT_EQ(decode(1), 0);
    EXPECT_EQ(CurrentArgCount, 1);
    EXPECT_FALSE(ArgGiven(5) || ArgGiven(1));
    EXPECT_EQ(ArgIntValue(2), 4);
    EXPECT_EQ(ExprPendingResult.value, 4);
  }
}
