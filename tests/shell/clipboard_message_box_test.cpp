// The clipboard commands and the message box through writer-made scripts, with the fake clipboard
// and the recording notice backend answering as the player would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/notice.h"
#include "shell/host_command_fixture.h"
#include "shell/input_cursor.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

// Variable numbers shared by the tests below. Their starting values, such as "old" or -1, are ones
// no command here would write, so an untouched variable can be recognised.
constexpr uint16_t kText = 1000;
constexpr uint16_t kAnswer = 1001;
constexpr uint16_t kFloat = 1002;
constexpr uint16_t kAfter = 1003;

class ClipboardTest : public HostCommandTest {
 protected:
  // Reads the clipboard into kText; kAfter is set by the next instruction of the same turn.
  int32_t ReadClipboard() {
    return RunGame({StrVar(kText, "old"), IntVar(kAfter)}, [](kxw::ScriptWriter& s) {
      s.Cmd(cmd::kClipboardGet, {IntArg(kw::kClipSwitch, 1), Arg(kw::kClipText, Ref(kText))});
    });
  }
  // Fills the fake directly, under its lock, as if the text came from elsewhere. No script command
  // is involved, so the text may hold what a script could not write.
  static void OtherProgramPuts(const std::string& utf8) {
    std::lock_guard<std::mutex> g(TheFakeClipboard.lock);
    TheFakeClipboard.utf8 = utf8;
    TheFakeClipboard.has_text = true;
  }
};

TEST_F(ClipboardTest, TextRoundTripsWithoutControlCharacters) {
  EXPECT_EQ(
      RunGame({StrVar(kText, "old")},
              [](kxw::ScriptWriter& s) {
                s.Cmd(cmd::kClipboardSet, {IntArg(kw::kClipSwitch, 1), StrArg(kw::kClipText, "ab\r\nc\t\x82\xA0")});
                s.Cmd(cmd::kClipboardGet, {IntArg(kw::kClipSwitch, 1), Arg(kw::kClipText, Ref(kText))});
              }),
      0);
  // Carriage return, line feed and tab are gone, and the two-byte character is whole.
  EXPECT_EQ(Str(kText), "abc\x82\xA0");
  // Other programs see UTF-8.
  EXPECT_EQ(TheFakeClipboard.utf8, "ab\r\nc\t\xE3\x81\x82");
}

TEST_F(ClipboardTest, SetNeedsBothKeywords) {
  EXPECT_EQ(RunGame({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kClipboardSet, {StrArg(kw::kClipText, "x")}); }), 0);
  // The text came without the switch keyword, so the command succeeds and sets nothing.
  EXPECT_EQ(TheFakeClipboard.sets, 0);
}

TEST_F(ClipboardTest, TakesTheFirst1024BytesKeepingACharacterWhole) {
  // 1024 single bytes of another program's text, then a two-byte character starting at byte 1023.
  OtherProgramPuts(std::string(1023, 'x') + "\xE3\x81\x82" + std::string(6, 'y'));
  EXPECT_EQ(ReadClipboard(), 0);
  // The limit falls inside the last character. It is kept whole, so the result has 1025 bytes and
  // the y's are lost.
  EXPECT_EQ(Str(kText), std::string(1023, 'x') + "\x82\xA0");

  OtherProgramPuts(std::string(1030, 'z'));
  EXPECT_EQ(ReadClipboard(), 0);
  EXPECT_EQ(Str(kText), std::string(1024, 'z'));

  // Text of any size is converted first, then bounded; unmappable characters become '?'.
  OtherProgramPuts("\xF0\x9F\x98\x80" + std::string(200000, 'q'));
  EXPECT_EQ(ReadClipboard(), 0);
  // The four UTF-8 bytes of the first character become one '?', which leaves room for 1023 more.
  // Bounding before converting would give a shorter text.
  EXPECT_EQ(Str(kText), "?" + std::string(1023, 'q'));
}

TEST_F(ClipboardTest, EmptyClipboardEndsTheTurnSilently) {
  EXPECT_EQ(ReadClipboard(), 0);
  // The old value shows that an empty clipboard does not clear the variable.
  EXPECT_EQ(Str(kText), "old");
  EXPECT_TRUE(TheFakeNotices.Take().empty());
}

class MessageBoxTest : public HostCommandTest {
 protected:
  void SetUp() override {
    HostCommandTest::SetUp();
    ResetCursorState();
  }
  // Adds the destination for the answer to the given arguments and runs a script with that single
  // message box. `into` selects the variable, so a test can aim the answer at another type.
  int32_t Ask(std::vector<kxw::ArgSpec> args, uint16_t into = kAnswer) {
    args.push_back(Arg(kw::kBoxAnswerInto, Ref(into)));
    return RunGame({IntVar(kAnswer, -1), FloatVar(kFloat, -1.0), StrVar(kText, "old")},
                   [&](kxw::ScriptWriter& s) { s.Cmd(cmd::kMessageBox, args); });
  }
  // Empties the notice record and keeps just the boxes and input dialogs, so a second call without
  // a new box returns nothing.
  static std::vector<RecordedNotice> Boxes() {
    std::vector<RecordedNotice> out;
    for (const RecordedNotice& n : TheFakeNotices.Take()) {
      if (n.kind == RecordedNotice::kMessageBox || n.kind == RecordedNotice::kInputDialog) out.push_back(n);
    }
    return out;
  }
};

TEST_F(MessageBoxTest, AnswersByButtonSet) {
  struct Case {
    uint8_t flag;  // 0: OK only
    int32_t pressed;
    int64_t expected;
    uint8_t buttons;
  };
  const std::vector<Case> cases = {
      {0, 1, 1, 0},
      {kw::kBoxOkCancel, 2, 2, 1},
      {kw::kBoxYesNo, 2, 2, 2},
      {kw::kBoxYesNoCancel, 3, 3, 3},
      {kw::kBoxYesNoCancel, 1, 1, 3},
      // A box that gave no answer, or a button the box does not have, leaves the variable.
      {kw::kBoxYesNo, 3, -1, 2},
      {0, -5, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.flag) * 10 + c.pressed);
    TheFakeNotices.box_answer = c.pressed;
    std::vector<kxw::ArgSpec> args = {StrArg(kw::kBoxCaption, "cap"), StrArg(kw::kBoxText, "text")};
    // Without any button argument the box has OK alone.
    if (c.flag) args.push_back(IntArg(c.flag, 1));
    EXPECT_EQ(Ask(args), 0);
    // Button 3 on a yes/no box is outside its two buttons, so the variable keeps -1.
    EXPECT_EQ(Int(kAnswer), c.expected);
    const std::vector<RecordedNotice> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, c.buttons);
    EXPECT_EQ(boxes[0].caption, "cap");
    EXPECT_EQ(boxes[0].text, "text");
    // Each case runs its own game, so the runtime is cleared before the next one starts.
    ResetScriptRuntime();
  }
}

TEST_F(MessageBoxTest, LaterButtonFlagWinsAndDefaultAndIconAreHandedOn) {
  EXPECT_EQ(Ask({IntArg(kw::kBoxYesNoCancel, 1), IntArg(kw::kBoxOkCancel, 1), IntArg(kw::kBoxDefault, 3),
                 IntArg(kw::kBoxIcon, 4)}),
            0);
  std::vector<RecordedNotice> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // 3 is the yes/no/cancel set, although its flag was passed before the OK/cancel one. The order
  // of the arguments therefore does not decide which set wins.
  EXPECT_EQ(boxes[0].buttons, 3);
  EXPECT_EQ(boxes[0].default_button, 3);
  EXPECT_EQ(boxes[0].icon, 4);
  // The default answer of the fake is the default button.
  EXPECT_EQ(Int(kAnswer), 3);
  ResetScriptRuntime();
  EXPECT_EQ(Ask({IntArg(kw::kBoxDefault, 7), IntArg(kw::kBoxIcon, 9)}), 0);
  boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // A default of 7 falls back to the first button and an icon of 9 to none; neither is an error.
  EXPECT_EQ(boxes[0].default_button, 1);
  EXPECT_EQ(boxes[0].icon, 0);
}

TEST_F(MessageBoxTest, AnswerIntoADoubleAndIntoAString) {
  TheFakeNotices.box_answer = 1;
  EXPECT_EQ(Ask({}, kFloat), 0);
  EXPECT_EQ(Float(kFloat), 1.0);
  ResetScriptRuntime();
  // A number cannot be stored in a string variable: the run reports 101140 and the text stays as
  // it was.
  EXPECT_EQ(Ask({}, kText), 101140);
  EXPECT_EQ(Str(kText), "old");
}

TEST_F(MessageBoxTest, ShowsAHiddenCursorFirst) {
  CursorShown.store(0);
  EXPECT_EQ(Ask({}), 0);
  EXPECT_EQ(CursorShown.load(), 1);
}

TEST_F(MessageBoxTest, InputDialogLimitsBytesAndAnswersOne) {
  TheFakeNotices.input_typed = true;
  TheFakeNotices.input_text = "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8";  // five two-byte characters
  EXPECT_EQ(Ask({IntArg(kw::kBoxInput, 1), StrArg(kw::kBoxCaption, "name"), StrArg(kw::kBoxText, "who?"),
                 StrArg(kw::kBoxInitial, "init"), IntArg(kw::kBoxMaxBytes, 9), Arg(kw::kBoxInputInto, Ref(kText))}),
            0);
  // Five characters are 10 bytes, one over the limit of 9. Cutting at 9 would split the last one,
  // so four characters, 8 bytes, remain.
  EXPECT_EQ(Str(kText), "\x82\xA0\x82\xA2\x82\xA4\x82\xA6");
  EXPECT_EQ(Int(kAnswer), 1);
  const std::vector<RecordedNotice> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, RecordedNotice::kInputDialog);
  EXPECT_EQ(boxes[0].caption, "name");
  EXPECT_EQ(boxes[0].text, "who?");
  EXPECT_EQ(boxes[0].body, "init");
  // The record of an input dialog carries the byte limit in `line`.
  EXPECT_EQ(boxes[0].line, 9);
}

TEST_F(MessageBoxTest, InputDialogWithoutTypingGivesTheInitialTextAndAFailedDialogEndsTheTurn) {
  // The limit is for typing: a longer first text is shown and handed back whole.
  const std::string long_initial = "init\x82\xA0" + std::string(20, 'w');
  struct Case {
    const char* initial;
    int64_t limit;
  };
  // Limits below zero, zero, equal to the text's length and shorter than it must all hand the
  // first text back unchanged.
  const Case cases[] = {{"init", -3}, {"init", 0}, {"init", 4}, {"init", 2}, {long_initial.c_str(), 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.initial) + " " + std::to_string(c.limit));
    ResetScriptRuntime();
    EXPECT_EQ(Ask({IntArg(kw::kBoxInput, 1), StrArg(kw::kBoxInitial, c.initial), IntArg(kw::kBoxMaxBytes, c.limit),
                   Arg(kw::kBoxInputInto, Ref(kText))}),
              0);
    EXPECT_EQ(Str(kText), c.initial);
    const std::vector<RecordedNotice> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].body, c.initial);
  }
  ResetScriptRuntime();
  TheFakeNotices.input_fails = true;
  EXPECT_EQ(Ask({IntArg(kw::kBoxInput, 1), Arg(kw::kBoxInputInto, Ref(kText))}), 0);
  EXPECT_EQ(Str(kText), "old");
  // A failed dialog writes neither the text nor the answer, yet the run itself reports no error.
  EXPECT_EQ(Int(kAnswer), -1);
}

TEST(InputTextFit, CutsAtCharacterBoundaries) {
  EXPECT_EQ(FitInputText("\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8", 8), "\x82\xA0\x82\xA2\x82\xA4\x82\xA6");
  // The second character would need bytes 2 and 3, so a limit of 2 leaves just "a".
  EXPECT_EQ(FitInputText("a\x82\xA0", 2), "a");
  // A lead byte without its second half is dropped even though a limit of 0 sets no bound of its
  // own.
  EXPECT_EQ(FitInputText("ab\x82", 0), "ab");
  // With a limit of 0, `kInputTextMax` still applies.
  EXPECT_EQ(FitInputText(std::string(5000, 'w'), 0).size(), kInputTextMax);
}

}  // namespace
