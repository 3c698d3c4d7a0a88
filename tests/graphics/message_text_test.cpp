// Message text typing with the fake font service (fixed pitch: one-byte characters advance 10, two-
// byte ones 20 at size 20), a fake clock and a key table of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/cg_record.h"
#include "graphics/font_table.h"
#include "graphics/message_text.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_fonts.h"
#include "platform/fake/fake_notice.h"
#include "platform/text_sjis.h"
#include "script/commands/system_vars_sources.h"
#include "support/test_errors.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

int64_t KeyCounters[1024];
int64_t KeyCounter(int64_t key) { return key >= 0 && key < 1024 ? KeyCounters[key] : 0; }

constexpr int32_t kAdvanceKey = 1, kSkipKey = 17;

class MessageTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    ResetErrorReporting();
    InstallFakeClock(1000);
    InstallFakeFonts();
    ASSERT_EQ(EnumerateFonts(), 0);
    ASSERT_EQ(InitMessageText(), 0);
    std::memset(KeyCounters, 0, sizeof KeyCounters);
    SystemVarSourceTable keys = {};
    keys.key_counter = KeyCounter;
    InstallSystemVarSources(keys);
    ResetTestCgTree(200, 200);
    AddTestCgFolder("W0", 0, 200, 200);
    MakeLayer(100, 48);
    thread_ = static_cast<ScriptThreadContext*>(std::calloc(1, sizeof(ScriptThreadContext)));
  }
  void TearDown() override {
    std::free(thread_);
    ClearTestCgTree();
    ResetMessageText();
    ResetFontTable();
    RemoveFakeFonts();
    ResetSystemVarSources();
    RemoveFakeClock();
    TheFakeNotices.Take();
    RemoveFakeNotices();
    ResetErrorReporting();
  }

  void MakeLayer(int32_t width, int32_t height) {
    static int n = 0;
    const std::string path = "W0/layer" + std::to_string(++n);
    MessageTextObject.layer = AddTestCg(path.c_str(), n, width, height, 0);
  }

  // Appends UTF-8 text as the text command does.
  static void Append(const std::string& utf8) {
    const std::string sjis = Utf8ToCp932(utf8);
    MessageTextRecord& m = MessageTextObject;
    for (size_t i = 0; i < sjis.size();) {
      const int32_t length = LeadByteTable[static_cast<uint8_t>(sjis[i])] && i + 1 < sjis.size() ? 2 : 1;
      std::memcpy(m.text + m.text_length, sjis.data() + i, static_cast<size_t>(length));
      m.text_length += length;
      AppendMessageCharCode(length);
      i += static_cast<size_t>(length);
    }
    TerminateMessageBuffers();
  }
  static void Codes(const char* codes) {
    for (const char* c = codes; *c; ++c) ASSERT_EQ(AppendMessageControlCode(*c), 0);
  }
  // Ends the message as the text-end command does with its flags off: the thread waits.
  void End() {
    Codes("E");
    thread_->text_wait = 1;
  }
  void Step() { StepMessageText(thread_); }

  static int32_t PenX() { return MessageTextObject.pen_x; }
  static int32_t PenY() { return MessageTextObject.pen_y; }
  // Pixels of the layer that hold ink (any non-zero alpha).
  static int InkIn(int x0, int y0, int x1, int y1) {
    const CgRecord* r = CgRecordOf(MessageTextObject.layer);
    int n = 0;
    for (int y = y0; y < y1 && y < r->height; ++y) {
      for (int x = x0; x < x1 && x < r->width; ++x) n += (CgPixel(r, x, y) >> 24) != 0;
    }
    return n;
  }

  ScriptThreadContext* thread_ = nullptr;
};

TEST_F(MessageTextTest, DelaysFollowTheClockAndCatchUpAfterAStall) {
  MakeLayer(300, 48);
  MessageTextObject.char_delay = 60;
  Append("abあいうえお");
  End();
  Step();  // the first character is never delayed
  EXPECT_EQ(PenX(), 10);
  TheFakeClock.Advance(29);
  Step();
  EXPECT_EQ(PenX(), 10);
  TheFakeClock.Advance(1);  // a one-byte character waits half the delay
  Step();
  EXPECT_EQ(PenX(), 20);
  TheFakeClock.Advance(60);
  Step();
  EXPECT_EQ(PenX(), 40);
  TheFakeClock.Advance(200);  // a stall: three characters are due at once
  Step();
  EXPECT_EQ(PenX(), 100);
  EXPECT_EQ(thread_->text_wait, 1);
}

TEST_F(MessageTextTest, DelayZeroTypesUpToTheClickWaitAndAKeyEndsIt) {
  MessageTextObject.char_delay = 0;
  Append("あい");
  Codes("C");
  Append("う");
  End();
  Step();
  EXPECT_EQ(PenX(), 40);
  EXPECT_EQ(MessageTextObject.click_wait, 1);
  Step();
  EXPECT_EQ(PenX(), 40);  // waits without a key
  KeyCounters[kAdvanceKey] = 1;
  Step();  // the press ends the click wait after this step's typing
  EXPECT_EQ(MessageTextObject.click_wait, 0);
  KeyCounters[kAdvanceKey] = 2;  // held, not pressed again
  Step();
  EXPECT_EQ(PenX(), 60);
  EXPECT_EQ(thread_->text_wait, 0);
  // The consumed text was emptied; the pen stays.
  EXPECT_EQ(MessageTextObject.code_count, 0);
  EXPECT_EQ(MessageTextObject.text[0], '\0');
  EXPECT_EQ(PenX(), 60);
}

TEST_F(MessageTextTest, KinsokuRules) {
  // Layer 100 wide at size 20: the fourth slot of a line (x = 60) is its last.
  struct Case {
    const char* text;
    int32_t pen_x, pen_y;
  } cases[] = {
      {"あいう、", 80, 0},     // may hang in the last slot
      {"あいうあ", 20, 20},    // goes to the next line
      {"あいうa", 10, 20},     // a one-byte character in the last slot goes to the next line
      {"あ「", 20, 20},        // an opening bracket with fewer than four slots left
      {"「", 20, 0},           // ... with room for more
      {"あ！？", 60, 0},       // stays together
      {"あい！？", 80, 0},     // ... also with exactly two slots left
      {"あいう！？", 40, 20},  // ！ in the last slot is no hanging character: wraps, ？ follows
      {"あいうえお", 40, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MessageTextObject.pen_x = MessageTextObject.pen_y = 0;
    MessageTextObject.consumed = 1;
    ResetMessageTextBuffers();
    Append(c.text);
    End();
    Step();
    EXPECT_EQ(thread_->text_wait, 0);
    EXPECT_EQ(PenX(), c.pen_x);
    EXPECT_EQ(PenY(), c.pen_y);
  }
}

TEST_F(MessageTextTest, TextBelowTheLayerIsDroppedWhileClickWaitAndPageClearStillAct) {
  // Lines at y 0 and 20 fit the 48-pixel layer; a line at y 40 would reach its bottom.
  Append(
      "あいう"
      "かきく"
      "さしす");
  Codes("CP");
  End();
  Step();
  EXPECT_EQ(PenY(), 40);
  EXPECT_EQ(MessageTextObject.text_read, MessageTextObject.text_length);
  EXPECT_EQ(MessageTextObject.click_wait, 1);
  EXPECT_GT(InkIn(0, 0, 100, 40), 0);
  EXPECT_EQ(InkIn(0, 40, 100, 48), 0);
  KeyCounters[kAdvanceKey] = 1;
  Step();
  KeyCounters[kAdvanceKey] = 0;
  Step();
  EXPECT_EQ(thread_->text_wait, 0);
  EXPECT_EQ(InkIn(0, 0, 100, 48), 0);  // the page clear
  EXPECT_EQ(PenX(), 0);
  EXPECT_EQ(PenY(), 0);
}

TEST_F(MessageTextTest, HeldSkipKeyEndsClickWaitsAndTypesWithoutDelay) {
  for (int32_t delay : {0, 500}) {
    SCOPED_TRACE(delay);
    MessageTextObject.consumed = 1;
    ResetMessageTextBuffers();
    MessageTextObject.pen_x = 0;
    MessageTextObject.char_delay = delay;
    Append("a");
    Codes("C");
    Append("b");
    Codes("C");
    Append("c");
    End();
    KeyCounters[kSkipKey] = 0;
    Step();
    EXPECT_EQ(MessageTextObject.click_wait, 1);
    KeyCounters[kSkipKey] = 5;
    Step();
    if (delay == 0) {
      // Ends the first wait, types "b", meets the second wait and ends it too.
      EXPECT_EQ(PenX(), 20);
      EXPECT_EQ(MessageTextObject.click_wait, 0);
    }
    Step();
    Step();
    EXPECT_EQ(PenX(), 30);
    EXPECT_EQ(thread_->text_wait, 0);
  }
}

TEST_F(MessageTextTest, AdvanceKeyWhileTypingShowsTheRestInTheNextStep) {
  MessageTextObject.char_delay = 1000;
  Append("あいう");
  Codes("C");
  Append("え");
  End();
  Step();
  EXPECT_EQ(PenX(), 20);
  KeyCounters[kAdvanceKey] = 1;
  Step();
  KeyCounters[kAdvanceKey] = 2;
  Step();
  EXPECT_EQ(PenX(), 60);  // up to the click wait, without delay
  EXPECT_EQ(MessageTextObject.click_wait, 1);
}

TEST_F(MessageTextTest, UnknownCodeRaises900010AndStays) {
  Append("a");
  Codes("X");
  End();
  Step();
  EXPECT_EQ(TakeError(), 900010);
  EXPECT_EQ(MessageTextObject.code_read, 1);
  EXPECT_EQ(thread_->text_wait, 1);
}

TEST_F(MessageTextTest, RewrittenTextNeverReadsPastItsLength) {
  Append("あいう");
  End();
  // A script shortens the text buffer without changing the counts.
  MessageTextObject.text_length = 3;
  Step();
  EXPECT_EQ(thread_->text_wait, 0);
  EXPECT_EQ(PenX(), 20);

  // A script rewrites the codes of "ab" to two two-byte characters: the first takes both bytes, the
  // second finds none left and draws nothing.
  MessageTextObject.consumed = 1;
  ResetMessageTextBuffers();
  MessageTextObject.pen_x = 0;
  Append("ab");
  End();
  std::memcpy(MessageTextObject.codes, "22", 2);
  Step();
  EXPECT_EQ(thread_->text_wait, 0);
  EXPECT_EQ(PenX(), 20);
}

TEST_F(MessageTextTest, DisplayAndLayerDecideWhetherTextIsTyped) {
  Append("あ");
  End();
  MessageTextObject.display = 2;  // released without typing; the text stays
  Step();
  EXPECT_EQ(thread_->text_wait, 0);
  EXPECT_EQ(MessageTextObject.code_count, 2);
  EXPECT_EQ(PenX(), 0);

  MessageTextObject.display = 1;
  MessageTextObject.layer = nullptr;  // nothing typed: the thread keeps waiting
  thread_->text_wait = 1;
  Step();
  Step();
  EXPECT_EQ(thread_->text_wait, 1);
  EXPECT_EQ(MessageTextObject.code_read, 0);

  MessageTextObject.display = 0;  // discarded
  MessageTextObject.consumed = 1;
  Step();
  EXPECT_EQ(thread_->text_wait, 0);
  EXPECT_EQ(MessageTextObject.code_count, 0);
}

}  // namespace
