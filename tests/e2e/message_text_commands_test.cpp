// The text-style and message text commands run from writer-made scripts: style settings and their
// operators, face queries, appending literal and printed text, ending a message, the message window's
// settings and immediate codes, and a game that types Japanese text with the real IPA fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graphics/font_table.h"
#include "graphics/message_text.h"
#include "graphics/message_text_commands.h"
#include "image/cg_command_fixture.h"
#include "platform/fake/fake_fonts.h"
#include "platform/text_sjis.h"
#include "script/commands/system_vars.h"
#include "script/commands/system_vars_sources.h"
#include "script/vars/assign_op.h"
#include "support/test_fonts.h"
#include "support/writer/command_schema_text.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
using kxw::ArgSpec;

constexpr uint16_t kOut = 1000, kText = 1001;

// Builds an integer argument that carries an assignment operator, so the command combines the
// operand with the stored value; `Font` passes the value without naming an operator.
ArgSpec Op(uint8_t keyword, int64_t value, uint8_t op) { return kxw::Arg(keyword, N(value), kxw::expr_type::kInt, op); }
ArgSpec Font(uint8_t keyword, int64_t value) { return IntArg(keyword, value); }

// Runs the text commands on the CG game fixture, with fake fonts unless a derived class sets
// `real_fonts_`. SetUp puts the font backend in place before the fonts are enumerated and ends by
// adding the CG `W0/msg`, which the scripts name as `msg`. The tests then run scripts and read the
// global `TextStyleSlots`, `MessageTextObject` and `FontTable`.
class MessageTextCommandsTest : public CgGameTest {
 protected:
  void SetUp() override {
    CgGameTest::SetUp();
    // The flag is read once, here, so a derived fixture has to set it before it calls this SetUp.
    if (real_fonts_) {
      UseTestFontList();
      SetFontBackend(FreetypeFontBackend());
    } else {
      InstallFakeFonts();
    }
    ASSERT_EQ(InitMessageText(), 0);
    ASSERT_EQ(EnumerateFonts(), 0);
    RegisterTextCommands();
    layer_ = AddTestCg("W0/msg", 5, 100, 48, 0);
  }
  void TearDown() override {
    // The text and font state is global. Resetting it here, before the base class tears down its
    // game, keeps styles, text and the layer pointer from reaching the next test.
    ResetMessageText();
    ResetFontTable();
    RemoveFakeFonts();
    ResetSystemVarSources();
    CgGameTest::TearDown();
  }

  // Runs the body with an integer and a string result variable; the first error raised.
  int32_t RunText(const std::function<void(kxw::ScriptWriter&)>& body) {
    // The start values -99 and "old" show whether a command wrote its result: an expected 0 or -1
    // cannot come from a variable left untouched.
    return Run({IntVar(kOut, -99), StrVar(kText, "old")}, body);
  }

  // Makes the next run start afresh on the CG tree and text the earlier runs left.
  void Again() {
    // Only the script side is reset. `MessageTextObject` keeps its text and settings, and several
    // tests count on that. Both command sets are registered again after the reset, and pending
    // errors are dropped so that the next run reports its own.
    ResetScriptRuntime();
    TakeError();
    RegisterCgCommands();
    RegisterTextCommands();
  }

  // Chooses between the fake fonts and the FreeType backend with the test font list.
  bool real_fonts_ = false;
  // Belongs to the CG tree; after `DestroyCgNode` the pointer must not be used.
  ObjectTreeNode* layer_ = nullptr;
};

TEST_F(MessageTextCommandsTest, FontSetOperatorsClampSizeAndLineAdvance) {
  // Colours and bold combine from their unsigned 32-bit value. The check codes of the command table
  // hold what '=' stores; a game whose table has none (`unchecked`) can store any 32 bits.
  struct Case {
    // Size and line advance are held to 0..256: 250 + 10 = 260 gives 256, and 5 - 10 gives 0.
    // Division by 0 leaves the value alone, and so does the modulo operator, since 100 with 7
    // stays 100. Addition, multiplication and division cap a colour at 0xFFFFFF, as 0xFFFF00 +
    // 0x1000 shows, but subtraction does not: 0xFFFFFFFF - 0 keeps all 32 bits.
    uint8_t keyword;
    int64_t start, operand;
    uint8_t op;
    // Kept in 64 bits so that 0xFFFFFFFF is compared as a positive number and not as -1.
    int64_t expected;
    bool unchecked = false;
  } cases[] = {
      {kw::kFontSize, 250, 10, kAssignAdd, 256},
      {kw::kFontSize, 5, 10, kAssignSub, 0},
      {kw::kFontSize, 100, 3, kAssignMul, 256},
      {kw::kFontSize, 100, 0, kAssignDiv, 100},
      {kw::kFontSize, 100, 7, kAssignMod, 100},
      {kw::kFontSize, 100, -300, kAssignAdd, 0},
      {kw::kFontLineAdvance, 10, -300, kAssignSub, 256},
      {kw::kFontLineAdvance, 30, 4, kAssignDiv, 7},
      {kw::kFontColour2, 0x123456, -1, kAssignSet, 0xFFFFFFFF},
      {kw::kFontColour2, -1, 0, kAssignSub, 0xFFFFFFFF},  // the gradient stays off
      {kw::kFontColour2, -1, 0, kAssignAdd, 0xFFFFFF},
      {kw::kFontColour2, -1, 2, kAssignDiv, 0xFFFFFF},
      {kw::kFontColour, 0xFFFF00, 0x1000, kAssignAdd, 0xFFFFFF},
      {kw::kFontColour, 0, 0x1FFFFFFFF, kAssignSet, 0xFFFFFFFF, true},  // "=" keeps the low 32 bits
      {kw::kFontColour, 0x1FFFFFFFF, 0, kAssignAdd, 0xFFFFFF, true},
      {kw::kFontColour, -2, 1, kAssignSub, 0xFFFFFFFD, true},
      {kw::kFontBoxMode, 0, 1, kAssignSet, 1},
      {kw::kFontBold, 1, 0, kAssignMul, 0},
      {kw::kFontBold, -1, 0, kAssignSub, 0xFFFFFFFF, true},  // still bold
      {kw::kFontBold, -1, 0, kAssignAdd, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.keyword) << " " << c.start << " op " << int(c.op) << " " << c.operand);
    kxw::GameSpec game = CgGame();
    if (c.unchecked) {
      // Clears the checks in this case's own copy of the command table, so start values such as
      // 0x1FFFFFFFF or -2 reach the command.
      for (kxw::KeywordSpec& k : game.schema[cmd::kFontSet].keywords) k.check = 0;
    }
    ASSERT_EQ(RunScript(std::move(game), "font.kxs",
                        [&](kxw::ScriptWriter& s) {
                          // The start value is stored by a plain set in the same run, so the
                          // operator on the next line works on a known value and not on what the
                          // previous case left in slot 0.
                          s.Cmd(cmd::kFontSet, {Font(kw::kFontSlot, 0), Font(c.keyword, c.start)});
                          s.Cmd(cmd::kFontSet, {Font(kw::kFontSlot, 0), Op(c.keyword, c.operand, c.op)});
                        }),
              0);
    const TextStyleSlot& slot = TextStyleSlots[0];
    const MessageTextRecord& m = MessageTextObject;
    int64_t v = 0, mirrored = 0;
    switch (c.keyword) {
      case kw::kFontSize: v = slot.size, mirrored = m.size; break;
      case kw::kFontLineAdvance: v = slot.line_advance, mirrored = m.line_advance; break;
      case kw::kFontColour: v = slot.colour, mirrored = m.colour; break;
      case kw::kFontColour2: v = slot.colour2, mirrored = m.colour2; break;
      case kw::kFontBoxMode: v = slot.box_mode, mirrored = m.box_mode; break;
      // Bold is read from the slot alone; copying `v` lets the shared check of the mirrored value
      // below pass for it.
      default: v = slot.bold, mirrored = v; break;
    }
    EXPECT_EQ(v, c.expected);
    EXPECT_EQ(mirrored, c.expected);
    Again();
  }
}

TEST_F(MessageTextCommandsTest, FontSetSlotsFacesAndTheMessageTextMirror) {
  ASSERT_EQ(
      RunText([&](kxw::ScriptWriter& s) {
        // Only this command names a slot. The ones after it leave the slot out and change slot 0,
        // which is why slot 3 still has size 30 after size 24 is set.
        s.Cmd(cmd::kFontSet, {Font(kw::kFontSlot, 3), Font(kw::kFontSize, 30), Font(kw::kFontFace, 3)});
        s.Cmd(cmd::kFontSet, {Font(kw::kFontSize, 24), Font(kw::kFontAntialias, 0x102), Font(kw::kFontColour, 0xFF)});
        // Choosing by name ends in the same index as choosing by number: "FakeProp" is face 3,
        // stored as 2.
        s.Cmd(cmd::kFontSet, {StrArg(kw::kFontFaceName, "FakeProp")});
        s.Cmd(cmd::kFontSet, {StrArg(kw::kFontFaceName, "Missing")});  // changes nothing
      }),
      0);
  EXPECT_EQ(FontTable.current_slot, 0u);  // whatever keyword 0 selected
  EXPECT_EQ(TextStyleSlots[3].size, 30);
  EXPECT_EQ(TextStyleSlots[3].face, 2);  // face numbers count from 1
  EXPECT_EQ(TextStyleSlots[0].face, 2);
  EXPECT_EQ(MessageTextObject.size, 24);
  EXPECT_EQ(MessageTextObject.antialias, 2);  // the low byte
  EXPECT_EQ(MessageTextObject.colour, 0xFFu);

  // Three fake faces exist, so 4 is the first number past the end, while 0 is refused with an
  // error of its own. Slots -1 and 8 are both out of range.
  const struct {
    std::vector<ArgSpec> args;
    int32_t error;
  } failures[] = {
      {{Font(kw::kFontFace, 0)}, 101010},
      {{Font(kw::kFontFace, 4)}, 101240},
      {{Font(kw::kFontSlot, 8), Font(kw::kFontSize, 10)}, 101000},
      {{Font(kw::kFontSlot, -1)}, 101000},
  };
  for (const auto& f : failures) {
    Again();
    EXPECT_EQ(RunText([&](kxw::ScriptWriter& s) { s.Cmd(cmd::kFontSet, f.args); }), f.error);
    // A refused slot number must not stay selected, or later commands without a slot keyword would
    // work on it.
    EXPECT_EQ(FontTable.current_slot, 0u);
  }
}

TEST_F(MessageTextCommandsTest, FontGetInfoAnswersTheFirstMatchingQuery) {
  // When size and count are asked together the answer is the size, 20, and not the count, 3. A
  // query keyword with value 0 asks nothing; the result is then 0, which differs from the -99 the
  // variable starts with.
  const struct {
    std::vector<ArgSpec> query;
    int64_t expected;
  } cases[] = {
      {{Font(kw::kFontInfoCount, 1)}, 3},
      {{Font(kw::kFontInfoSize, 1), Font(kw::kFontInfoCount, 1)}, 20},
      {{Font(kw::kFontInfoColour2, 1)}, -1},
      {{Font(kw::kFontInfoScript, 1), Font(kw::kFontInfoFace, 1)}, 0},
      {{Font(kw::kFontInfoScript, 1), Font(kw::kFontInfoFace, 2)}, 1},
      {{Font(kw::kFontInfoCharWidth, 1), StrArg(kw::kFontInfoText, "Ab")}, 10},
      {{Font(kw::kFontInfoCharHeight, 1), StrArg(kw::kFontInfoText, "A")}, 20},
      {{Font(kw::kFontInfoCharWidth, 1)}, 0},  // no text to measure
      {{Font(kw::kFontInfoCount, 0)}, 0},
  };
  for (const auto& c : cases) {
    std::vector<ArgSpec> query = c.query;
    // The result variable is added to each query here, so the table holds only the part that
    // varies.
    query.push_back(kxw::Arg(kw::kFontInfoVar, Ref(kOut)));
    EXPECT_EQ(RunText([&](kxw::ScriptWriter& s) { s.Cmd(cmd::kFontGetInfo, query); }), 0);
    EXPECT_EQ(Int(kOut), c.expected);
    Again();
  }
  EXPECT_EQ(RunText([&](kxw::ScriptWriter& s) {
              // The name query writes to a string variable. Its face number counts from 1 as in
              // the set command, so 3 is the last fake face and 4 fails below with the same
              // 101240.
              s.Cmd(cmd::kFontGetInfo,
                    {Font(kw::kFontInfoName, 1), Font(kw::kFontInfoFace, 3), kxw::Arg(kw::kFontInfoVar, Ref(kText))});
            }),
            0);
  EXPECT_EQ(Str(kText), "FakeProp");
  Again();
  EXPECT_EQ(RunText([&](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kFontGetInfo,
                    {Font(kw::kFontInfoName, 1), Font(kw::kFontInfoFace, 4), kxw::Arg(kw::kFontInfoVar, Ref(kText))});
            }),
            101240);
}

TEST_F(MessageTextCommandsTest, TextAppendTakesAtMost8190Bytes) {
  // 8190 bytes is the largest text that is accepted, and each single-byte character adds one
  // typing code, so both counters reach 8190.
  const std::string full(8190, 'a');
  EXPECT_EQ(RunText([&](kxw::ScriptWriter& s) { s.Cmd(cmd::kTextAppend, {kxw::TextArg(full)}); }), 0);
  EXPECT_EQ(MessageTextObject.text_length, 8190);
  EXPECT_EQ(MessageTextObject.code_count, 8190);
  Again();
  // `Again` keeps the full text, so a single further byte would make 8191 and is refused; the
  // length checked at the end shows that nothing was added.
  EXPECT_EQ(RunText([&](kxw::ScriptWriter& s) {
              // Gives the failing command a known line, which the notice has to report.
              s.SetLine(7);
              s.Cmd(cmd::kTextAppend, {kxw::TextArg("b")});
            }),
            102000);
  // The script location heads the error.
  const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].script_file, "cg.kxs");
  EXPECT_EQ(seen[0].line, 7);
  EXPECT_EQ(MessageTextObject.text_length, 8190);
}

TEST_F(MessageTextCommandsTest, PrintedValuesAndLiteralBytes) {
  // A two-byte character takes the whole delay, 60, and a single byte takes half of it, 30.
  MessageTextObject.char_delay = 60;
  kxw::Bytecode real = kxw::Bytecode().F64(1.5);
  EXPECT_EQ(RunText([&](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kPrintValue, {kxw::Arg(0, N(-5))});
              s.Cmd(cmd::kPrintValue, {kxw::Arg(0, real, kxw::expr_type::kFloat)});
              // A printed value has its tab turned into a space, whereas the literal text appended
              // next keeps its tab.
              s.Cmd(cmd::kPrintValue, {kxw::Arg(0, T("x\ty"), kxw::expr_type::kString)});
              s.Cmd(cmd::kTextAppend, {kxw::TextArg("\t" + Utf8ToCp932("あ") + "\x82")});
            }),
            0);
  const MessageTextRecord& m = MessageTextObject;
  EXPECT_EQ(std::string(m.text, static_cast<size_t>(m.text_length)), "-51.500000x y\t" + Utf8ToCp932("あ") + "\x82");
  // One code stands for each character, not each byte: "-5", "1.500000", "x y" and the tab make 2
  // + 8 + 3 + 1 = 14 single-byte codes, then come "2" for the two-byte character and "1" for the
  // lone lead byte.
  EXPECT_EQ(std::string(m.codes), std::string(14, '1') + "21");
  EXPECT_EQ(m.code_delays[0], 30);
  EXPECT_EQ(m.code_delays[14], 60);
  EXPECT_EQ(m.code_delays[15], 30);  // a lead byte at the end stands alone
}

TEST_F(MessageTextCommandsTest, PrintedValueOverflowAndLengthLimit) {
  // A printed string of 1025 bytes is refused whole, so the text stays empty and is not cut to
  // fit.
  const std::string long_text(1025, 'z');
  EXPECT_EQ(RunText([&](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kPrintValue, {kxw::Arg(0, T(long_text), kxw::expr_type::kString)});
            }),
            102030);
  EXPECT_EQ(MessageTextObject.text_length, 0);
  Again();
  EXPECT_EQ(RunText([&](kxw::ScriptWriter& s) {
              // The limit for printing is one byte tighter than for appending: 8188 + 2 = 8190 is
              // refused here, though a single append of 8190 bytes is taken.
              s.Cmd(cmd::kTextAppend, {kxw::TextArg(std::string(8188, 'a'))});
              s.Cmd(cmd::kPrintValue, {kxw::Arg(0, N(12))});  // would bring the text to 8190 bytes
            }),
            102000);
}

TEST_F(MessageTextCommandsTest, TextEndAppendsItsCodesAndWaits) {
  EXPECT_EQ(RunText([&](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kMessageWindow, {StrArg(kw::kMsgLayer, "msg"), Font(kw::kMsgDisplay, 0)});
              s.Cmd(cmd::kTextAppend, {kxw::TextArg("ab")});
              s.Cmd(cmd::kTextEnd);
              s.Cmd(cmd::kMessageWindowGetInfo, {Font(kw::kMsgInfoDisplay, 1), kxw::Arg(kw::kMsgInfoVar, Ref(kOut))});
            }),
            0);
  // With display 0 the text is discarded untyped and the thread goes on.
  EXPECT_EQ(Int(kOut), 0);
  EXPECT_EQ(MessageTextObject.code_count, 0);

  Again();
  // The first run left display at 0 and its text discarded. Turning display on directly lets the
  // same two commands start from an empty code list.
  MessageTextObject.display = 1;
  EXPECT_EQ(RunText([&](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kTextAppend, {kxw::TextArg("ab")});
              s.Cmd(cmd::kTextEnd);
            }),
            0);
  // "11" is typed for the two letters; `TextEnd` adds the other four codes.
  EXPECT_STREQ(MessageTextObject.codes, "11CRPE");
}

TEST_F(MessageTextCommandsTest, MessageWindowLayerKeysAndImmediateCodes) {
  // A folder in the CG tree exists under its name but cannot serve as the message layer, so it
  // fails like a missing CG.
  ASSERT_NE(AddTestCgFolder("W0/box", 6, 8, 8), nullptr);
  struct Failure {
    const char* path;
    const char* text;  // the first error: a missing folder is named by itself
  } failures[] = {
      {"box", "101250: msgwnd|W0/box"},
      {"none", "101250: msgwnd|W0/none"},
      {"gone/msg", "100230: gone"},
      {"box/gone/msg", "100230: gone"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.path);
    // Starts each case with a valid layer, so the check after the run proves that a failed command
    // keeps the old one.
    MessageTextObject.layer = layer_;
    kxw::GameSpec game = CgGame();
    // These templates reduce the error text to its number and arguments, so the comparison shows
    // exactly which path or folder was named.
    game.error_texts = {{100230, "%s"}, {101250, "%s|%s"}};
    EXPECT_NE(RunScript(std::move(game), "layer.kxs",
                        [&](kxw::ScriptWriter& s) { s.Cmd(cmd::kMessageWindow, {StrArg(kw::kMsgLayer, f.path)}); }),
              0);
    EXPECT_EQ(TakeErrorText(), f.text);
    EXPECT_EQ(MessageTextObject.layer, layer_);
    Again();
  }
  // Cleared so that the layer found after the run can only come from the command.
  MessageTextObject.layer = nullptr;
  EXPECT_EQ(RunText([&](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kMessageWindow,
                    {StrArg(kw::kMsgLayer, "msg"), Font(kw::kMsgAdvanceKey1, 0), Font(kw::kMsgSkipKey1 + 1, 65),
                     Font(kw::kMsgDelay, 40000), Font(kw::kMsgNewLine, 1), Font(kw::kMsgPageClearLower, 1),
                     Font(kw::kMsgNewLineLower, 2)});
              // The click wait stands in an instruction of its own, since it stops the keywords
              // after it from being applied.
              s.Cmd(cmd::kMessageWindow, {Font(kw::kMsgClickWait, 1), Font(kw::kMsgEndNewLine, 0)});
            }),
            0);
  EXPECT_EQ(MessageTextObject.layer, layer_);
  EXPECT_EQ(CgRecordOf(layer_)->text_mark, 1);
  // Key code 0 is stored as 1023, and 1024, tried further down, is out of range.
  EXPECT_EQ(MessageKeyCodes[0], 1023);
  EXPECT_EQ(MessageKeyCodes[5], 65);
  // A delay of 40000 is cut to 32767.
  EXPECT_EQ(MessageTextObject.char_delay, 32767);
  // "R" comes from the new line, "p" from the lower page clear and "C" from the click wait of the
  // second command; the lower new line with value 2 adds no code.
  EXPECT_STREQ(MessageTextObject.codes, "RpC");
  // Keyword 15 with display 1 ended the turn: keyword 17 of the same instruction was not applied.
  EXPECT_EQ(MessageTextObject.end_new_line, 1);

  Again();
  EXPECT_EQ(RunText([&](kxw::ScriptWriter& s) { s.Cmd(cmd::kMessageWindow, {Font(kw::kMsgAdvanceKey1, 1024)}); }),
            101000);
  // Destroying the layer CG forgets it.
  DestroyCgNode(layer_);
  // The tree has destroyed the node, so a pointer kept here would dangle.
  EXPECT_EQ(MessageTextObject.layer, nullptr);
}

TEST_F(MessageTextCommandsTest, ScriptsReadAndRewriteTheTextAndCodeBuffers) {
  // Has to come before the run, because the script reaches the text and code buffers through the
  // string variables 0x57 and 0x58.
  InstallSystemVariables();
  EXPECT_EQ(Run({StrVar(0x57), StrVar(0x58), StrVar(kText), StrVar(kText + 1)},
                [&](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kTextAppend, {kxw::TextArg("ab")});
                  // Both buffers are copied out before the write below, so the copies show what
                  // the append produced.
                  s.Assign(Ref(kText), V(0x57), kAssignSet, kxw::expr_type::kString);
                  s.Assign(Ref(kText + 1), V(0x58), kAssignSet, kxw::expr_type::kString);
                  s.Assign(Ref(0x57), T("xyz"), kAssignSet, kxw::expr_type::kString);
                }),
            0);
  EXPECT_EQ(Str(kText), "ab");
  EXPECT_EQ(Str(kText + 1), "11");
  // A write changes the bytes but neither the counts nor the positions.
  EXPECT_STREQ(MessageTextObject.text, "xyz");
  // Still the 2 of "ab", although the buffer now holds three characters.
  EXPECT_EQ(MessageTextObject.text_length, 2);
}

// Repeats the fixture with real fonts, for the test that looks at drawn pixels.
class TypedGameTest : public MessageTextCommandsTest {
 protected:
  void SetUp() override {
    real_fonts_ = true;
    MessageTextCommandsTest::SetUp();
  }
};

TEST_F(TypedGameTest, TypesJapaneseTextWithIpaGothic) {
  // The pen position expected below depends on this face being fixed-pitch, so a different default
  // face stops the test here.
  ASSERT_STREQ(FontSlotFaceName(), "IPAGothic");
  kxw::GameSpec game = CgGame();
  game.decls = {IntVar(kOut, -1), IntVar(kOut + 1, -1)};
  kxw::ScriptWriter s(0, "typing.kxs");
  s.Label("SYSTEM_START");
  // Turns off the character delay and the click wait, new line and page clear at the end of a
  // message, which would otherwise hold up the script, move the pen or wipe the pixels checked
  // below.
  s.Cmd(cmd::kMessageWindow, {StrArg(kw::kMsgLayer, "msg"), Font(kw::kMsgDelay, 0), Font(kw::kMsgEndClickWait, 0),
                              Font(kw::kMsgEndNewLine, 0), Font(kw::kMsgEndPageClear, 0)});
  s.Cmd(cmd::kTextAppend, {kxw::TextArg(Utf8ToCp932("あいう、"))});
  s.Cmd(cmd::kTextEnd);
  s.Cmd(cmd::kMessageWindowGetInfo, {Font(kw::kMsgInfoPenX, 1), kxw::Arg(kw::kMsgInfoVar, Ref(kOut))});
  s.Cmd(cmd::kMessageWindowGetInfo, {Font(kw::kMsgInfoPenY, 1), kxw::Arg(kw::kMsgInfoVar, Ref(kOut + 1))});
  s.End();
  game.scripts.push_back(std::move(s));
  StartGame(game);
  // Typing goes on over frames, so the script needs several of them to pass `TextEnd` and read the
  // pen position.
  RunFrames(5);
  EXPECT_EQ(TakeError(), 0);
  // Four two-byte characters of a fixed-pitch face at size 20; 、 hangs in the last slot of the
  // 100-pixel line.
  EXPECT_EQ(Int(kOut), 80);
  EXPECT_EQ(Int(kOut + 1), 0);
  const CgRecord* r = CgRecordOf(layer_);
  int first_line = 0, below = 0;
  for (int y = 0; y < r->height; ++y) {
    for (int x = 0; x < r->width; ++x) {
      // The top byte is the alpha; a pixel where it is 0 was not drawn on. Drawn ones are split at
      // y 20, the height of one line at the font size of 20.
      if ((CgPixel(r, x, y) >> 24) == 0) continue;
      (y < 20 ? first_line : below) += 1;
    }
  }
  // Only a lower bound, because the exact number of covered pixels depends on how the glyphs are
  // rasterised.
  EXPECT_GT(first_line, 100);
  // With the pen still at y 0, a drawn pixel below the first line would mean that the text had
  // wrapped.
  EXPECT_EQ(below, 0);
}

}  // namespace
