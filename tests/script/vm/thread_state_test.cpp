// Thread state strings: the encoding, and decoding that refuses anything the encoder cannot write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fake/fake_notice.h"
#include "script/errors/error_report.h"
#include "script/vm/compiled_files.h"
#include "script/vm/script_loader.h"
#include "script/vm/script_thread.h"
#include "script/vm/thread_state.h"
#include "support/test_errors.h"
#include "support/writer/compiled_files_writer.h"

// Gives each test a zeroed context and a list of two script names. The list matters because a
// state string ends with the script's name, not its number: encoding reads the name from the list
// and decoding looks it up there.
class ThreadStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    ResetErrorReporting();
    const std::vector<uint8_t> list = kxw::ScriptListFile({{0, "main.txt"}, {1, "Sub\\Eight.k"}});
    ASSERT_EQ(InstallScriptNameListImage(list.data(), static_cast<uint32_t>(list.size()), "list"), 0);
    // Zeroed memory means all stack depths are 0, so a test sets just the fields it cares about.
    context_ = static_cast<ScriptThreadContext*>(std::calloc(1, sizeof(ScriptThreadContext)));
  }
  void TearDown() override {
    std::free(context_);
    ResetScriptLoader();
    ResetCompiledFiles();
    TheFakeNotices.Take();
    RemoveFakeNotices();
    ResetErrorReporting();
  }
  // A negative length becomes an empty string. The encoder is not told the buffer's size; beyond
  // the fixed part there are 64 bytes for the name, so the context must refer to a script with a
  // short name.
  std::string Encode(const ScriptThreadContext* c) {
    char buffer[kThreadStateMaxFixed + 64];
    const int32_t n = EncodeThreadState(buffer, c);
    return n < 0 ? std::string() : std::string(buffer, n);
  }
  ScriptThreadContext* context_;
};

// Each hex digit is written as a letter from a (0) to p (15), highest digit first. So 0x1234
// becomes "aaaabcde", 0xA0 becomes "aaaaaaka", and the name's length 11 becomes "aaaaaaal".
TEST_F(ThreadStateTest, EmptyStacksEncodeAsHeaderLettersAndName) {
  context_->script = 1;  // "Sub\Eight.k": 11 bytes
  context_->pc = 0x1234;
  context_->text_word1 = 0xA0;
  const std::string s = Encode(context_);
  const std::string expected = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8) + "aaaaaaaaaa" + "aaaaaaka" +
                               "aaaabcde" + "aaaaaaal" + "Sub\\Eight.k";
  EXPECT_EQ(s, expected);
  EXPECT_EQ(Encode(nullptr), "");
}

TEST_F(ThreadStateTest, EveryStackSurvivesTheRoundTrip) {
  ScriptThreadContext* c = context_;
  c->block_depth = 2;
  c->block_loop_depth[1] = 1;
  // Above 65535, so a field cut to 16 bits would not come back whole.
  c->block_start[1] = 70000;
  c->block_end[1] = 70010;
  c->call_depth = 1;
  c->call_block_depth[0] = 1;
  c->call_loop_depth[0] = 0;
  c->return_index[0] = 5;
  c->return_script[0] = 1;
  c->loop_depth = 1;
  c->loop_body_start[0] = 3;
  c->loop_end[0] = 9;
  c->loop_counter[0] = 0x12345678;
  // As 32 bits, -1 is eight digits of 15, hence the eight p's looked for below.
  c->loop_limit[0] = -1;
  c->pc = 77;
  c->script = 0;
  const std::string s = Encode(c);
  EXPECT_NE(s.find("pppppppp"), std::string::npos);  // the endless limit
  ScriptThreadContext* d = static_cast<ScriptThreadContext*>(std::calloc(1, sizeof(ScriptThreadContext)));
  // Starts with the other script, so the later check for 0 proves that decoding wrote the field.
  d->script = 1;
  d->wait_frames = 4;  // not part of the string: kept
  // Success returns the number of bytes read, here the whole string.
  ASSERT_EQ(DecodeThreadState(s.data(), static_cast<uint32_t>(s.size()), d), static_cast<int32_t>(s.size()));
  EXPECT_EQ(d->block_depth, 2);
  EXPECT_EQ(d->block_start[1], 70000u);
  EXPECT_EQ(d->block_end[1], 70010u);
  EXPECT_EQ(d->return_script[0], 1);
  EXPECT_EQ(d->loop_counter[0], 0x12345678);
  EXPECT_EQ(d->loop_limit[0], -1);
  EXPECT_EQ(d->pc, 77u);
  EXPECT_EQ(d->script, 0);
  EXPECT_EQ(d->wait_frames, 4u);
  std::free(d);
}

TEST_F(ThreadStateTest, ScriptNamesMatchWithoutRegardToCase) {
  context_->script = 1;
  std::string s = Encode(context_);
  // The new name has the same 11 bytes, so the length field in front of it stays right.
  s.replace(s.size() - 11, 11, "sub\\eIGHT.K");
  // Set to the other script so that decoding has to change it.
  context_->script = 0;
  EXPECT_GT(DecodeThreadState(s.data(), static_cast<uint32_t>(s.size()), context_), 0);
  EXPECT_EQ(context_->script, 1);
}

TEST_F(ThreadStateTest, DamagedStringsLeaveTheContextUnchanged) {
  context_->loop_depth = 1;
  context_->loop_limit[0] = 3;
  // One loop entry is in place, so the string carries stack fields as well as the header.
  const std::string good = Encode(context_);
  struct Case {
    const char* what;
    std::string text;
    int32_t error;
  };
  std::string deep = good;
  // The two letters after the 8-byte header are the block depth: e is 4 and b is 1, giving 4 * 16
  // + 1 = 65, one above the limit.
  deep[8] = 'e';
  deep[9] = 'b';  // 65 blocks
  std::string letter = good;
  letter[12] = 'z';
  const Case cases[] = {
      {"no header", "abcdefgh", 900000},
      {"cut in the header", good.substr(0, 5), 900000},
      {"a depth above 64", deep, 900000},
      {"a letter beyond p", letter, 900000},
      {"cut in the fields", good.substr(0, 40), 900000},
      {"cut in the name", good.substr(0, good.size() - 1), 900000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptThreadContext before;
    std::memcpy(&before, context_, sizeof before);
    EXPECT_EQ(DecodeThreadState(c.text.data(), static_cast<uint32_t>(c.text.size()), context_), 0);
    EXPECT_EQ(TakeError(), c.error);
    // Even a string that fails in the name, its last part, must leave no trace, so nothing may
    // reach the context before the whole string has been accepted.
    EXPECT_EQ(std::memcmp(&before, context_, sizeof before), 0);
  }
  // Missing pointers give -1, unlike the 0 for damaged text.
  EXPECT_EQ(DecodeThreadState(nullptr, 0, context_), -1);
  EXPECT_EQ(DecodeThreadState(good.data(), 8, nullptr), -1);
}

// A name longer than 262 bytes is cut to 262 and then looked up; the whole name is read.
TEST_F(ThreadStateTest, ALongNameIsCutAndLookedUp) {
  ResetScriptLoader();
  ResetCompiledFiles();
  const std::string kept(262, 'n');
  const std::vector<uint8_t> list = kxw::ScriptListFile({{0, "main.txt"}, {1, kept}});
  ASSERT_EQ(InstallScriptNameListImage(list.data(), static_cast<uint32_t>(list.size()), "list"), 0);
  const std::string good = Encode(context_);  // names main.txt
  // Drops the 8 length letters and the 8 bytes of "main.txt", leaving the part that any name can
  // follow.
  const std::string head = good.substr(0, good.size() - 8 - 8);
  // "aaaaabai" is 0x108, or 264: the 262 bytes kept plus "xy".
  const std::string s = head + "aaaaabai" + kept + "xy";  // 264 bytes
  ASSERT_EQ(DecodeThreadState(s.data(), static_cast<uint32_t>(s.size()), context_), static_cast<int32_t>(s.size()));
  EXPECT_EQ(context_->script, 1);
  EXPECT_EQ(TakeError(), 0);

  // Cut to 262 bytes of 'm' the name is still missing: 102130 with the name as cut.
  const std::string missing = head + "aaaaabah" + std::string(263, 'm');
  EXPECT_EQ(DecodeThreadState(missing.data(), static_cast<uint32_t>(missing.size()), context_), 0);
  const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, 102130);
  // Still 1 from the successful decoding above; the failed one did not touch it.
  EXPECT_EQ(context_->script, 1);
}
