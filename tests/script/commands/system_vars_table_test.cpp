// What each system variable reads, with a fake host and the engine records set by hand, and what
// the writes of the assignment command change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_host_facts.h"
#include "platform/fake/fake_notice.h"
#include "script/commands/system_vars.h"
#include "script/commands/system_vars_iface.h"
#include "script/commands/system_vars_sources.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vm/command_table.h"
#include "script/vm/compiled_files.h"
#include "script/vm/pause.h"
#include "script/vm/script_thread.h"
#include "shell/engine_paths.h"
#include "shell/input_state.h"
#include "shell/startup.h"
#include "shell/system_var_feeds.h"
#include "shell/user_settings.h"
#include "shell/window_records.h"
#include "support/test_errors.h"

// Hand-laid tables: one row per line, columns aligned.
// clang-format off

namespace {

// Checks what the system variable readers return, and what assignments change, against engine
// records filled in by hand. The fixture swaps in fakes for notices, host facts and the clock and
// resets the records the readers draw on; TearDown undoes this, because those records are globals
// shared between tests. A test sets records and reads them by id and element through the integer,
// float or string reader, or writes through SystemVarAccess and then looks at the record, the
// reader or both.
class SystemVarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    ResetErrorReporting();
    InstallFakeHostFacts();
    InstallFakeClock(5000);
    InstallSystemVariables();
    ResetSystemVarSources();
    ResetInputState();
    ResetStartup();
    ResetObjectTrees();
    ASSERT_EQ(CreateWindowRecords(), 0);
    context_ = static_cast<ScriptThreadContext*>(std::calloc(1, sizeof(ScriptThreadContext)));
    CurrentThreadContext = context_;
    // Reversed so that an index never equals its key: i = 255 - i has no whole solution, so code
    // that skipped the map would hit the wrong key. Index 3 gives key 252 and index 128 gives key
    // 127.
    for (int i = 0; i < 256; ++i) SystemVarWriteMap[i] = static_cast<uint8_t>(255 - i);
  }
  void TearDown() override {
    // Both pointers go first: the context is freed below, and the node may point at a local of a
    // test body that has already ended.
    CurrentThreadContext = nullptr;
    CurrentThreadNode = nullptr;
    std::free(context_);
    std::memset(SystemVarWriteMap, 0, sizeof SystemVarWriteMap);
    ResetWindowRecords();
    ResetStartup();
    ResetInputState();
    ResetEnginePaths();
    ResetSystemVarSources();
    ResetSystemVarAccess();
    ResetPauseState();
    RemoveFakeClock();
    RemoveFakeHostFacts();
    TheFakeNotices.Take();
    RemoveFakeNotices();
    ResetErrorReporting();
  }
  static std::string Text(uint32_t id, int64_t e = 0) {
    char buffer[4096];
    GetSystemStringVariable(id, e, buffer);
    return buffer;
  }
  ScriptThreadContext* context_ = nullptr;
};

TEST_F(SystemVarsTest, IntegerTable) {
  // The record holds the weekday before the day, but id 0x00 gives the day first: element 10 reads
  // 15 and element 11 reads 3. Elements 8 to 15 read this start time, the lower ones the current
  // time.
  StartLocalTime = LocalTimeRecord{2020, 1, 3, 15, 8, 30, 45, 123};
  WindowsCode = 200;
  DirectXMajorVersion = 9;
  ReadOnlyFolder = 1;
  CommandLineArgs.count = 2;
  DisplayGeometry.desktop_width = 2560;
  DisplayGeometry.desktop_height = 1440;
  DisplayGeometry.colour_depth = 24;
  TheFakeHostFacts.memory = HostMemoryStatus{37, 16ull << 30, 5ull << 20};
  // A stopped timer reads its last field less its second, 4000 - 1000 = 3000; a running one reads
  // the clock less its second field, 5000 - 4500 = 500. Element 2 of id 0x01 is ScriptTimers[1],
  // and element 0 is the clock itself.
  ScriptTimers[1] = ScriptTimer{0, 1000, 4000};  // timer 2, stopped
  ScriptTimers[2] = ScriptTimer{1, 4500, 0};     // timer 3, running
  context_->loop_depth = 2;
  // Loop counters are read at depth - 1, so depth 2 selects index 1; the call parameters below are
  // read at the depth itself, so depth 3 selects row 3.
  context_->loop_counter[1] = 7;
  context_->call_depth = 3;
  context_->call_int_params[3][4] = -44;
  context_->return_int_values[3][10] = 1010;
  context_->thread_int_params[0] = 99;
  WindowRecordTable.records[0]->cursor_x = 11;
  WindowRecordTable.records[0]->cursor_y = 12;
  WindowRecordTable.records[3]->cursor_x = 31;
  WindowRecordTable.records[3]->cursor_y = 32;
  KeyStateTable.counter[5] = 17;
  KeyStateTable.counter[255 - 3] = -4;          // SystemVarWriteMap[3]
  KeyStateTable.presses[255 - 128] = 6;         // SystemVarWriteMap[128]
  // A joystick takes 36 keys from 0x180 on: four directions, then 32 buttons. Directions have an
  // id each and the joystick as element; for buttons the element is joystick * 32 + button, so 37
  // is joystick 1, button 5.
  KeyStateTable.counter[0x180 + 36 * 2 + 1] = 8;   // joystick 2, direction 1
  KeyStateTable.counter[0x184 + 36 * 1 + 5] = -9;  // joystick 1, button 5
  KeyStateTable.presses[0x184 + 36 * 3 + 31] = 12;
  UserSettingsWord10 = 1;
  // Id 0x59 reads this as a signed 32-bit number, hence -2.
  VariableFileValue = 0xFFFFFFFE;
  struct Case {
    uint32_t id;
    int64_t e;
    int64_t want;
  };
  // Ids 0x17C to 0x200 return key numbers, not key states: 0x1FB is index 127 of the write map, so
  // 128. Elements past a list, such as 11 for id 0x32, and unknown ids such as 999 read as 0.
  const Case cases[] = {
      {0x00, 0, 2024},   {0x00, 1, 3},     {0x00, 2, 10},      {0x00, 3, 0},      {0x00, 7, 789},
      {0x00, 8, 2020},   {0x00, 10, 15},   {0x00, 11, 3},      {0x00, 15, 123},   {0x00, 16, 0},
      {0x00, -1, 0},     {0x01, 0, 5000},  {0x01, 2, 3000},    {0x01, 3, 500},    {0x01, 5, 0},
      {0x02, 0, 200},    {0x03, 0, 9},     {0x05, 0, 0xFFFFFFFF}, {0x06, 0, 37},  {0x07, 0, 5 << 20},
      {0x08, 0, 0},      {0x09, 0, 1},     {0x0D, 0, 2},       {0x0F, 0, 0},      {0x30, 0, 7},
      {0x31, 0, 999},    {0x32, 4, -44},   {0x32, 11, 0},      {0x36, 10, 1010},  {0x3A, 0, 99},
      {0x4C, 0, 462},    {0x4E, 0, 0},     {0x4F, 0, 24},      {0x50, 0, 2560},   {0x51, 0, 1440},
      {0x56, 0, 1},      {0x59, 0, -2},    {0x62, 0, 11},      {0x63, 0, 11},     {0x66, 0, 31},
      {0x67, 0, 12},     {0x6B, 0, 32},    {0x6C, 0, 0},       {0x6D, 5, 17},     {0x6D, 0, 0},
      {0x6D, 5000, 0},   {0x70 + 3, 0, -4}, {0xF2, 2, 8},      {0xF5, 32 + 5, -9}, {0x176, 0, 6},
      {0x17B, 96 + 31, 12}, {0x17C, 0, 255}, {0x1FB, 0, 255 - 127}, {0x1FC, 2, 0x180 + 72},
      {0x1FF, 0, 0x183}, {0x200, 33, 0x184 + 36 + 1}, {0x201, 0, 0}, {999, 0, 0},
  };
  // std::hex stays in force on the stream, so a failure prints the element in hex too: 11 appears
  // as b.
  for (const Case& c : cases) EXPECT_EQ(GetSystemInteger(c.id, c.e), c.want) << std::hex << c.id << " " << c.e;
  // A stopped timer does not move.
  TheFakeClock.Advance(250);
  EXPECT_EQ(GetSystemInteger(0x01, 2), 3000);
  EXPECT_EQ(GetSystemInteger(0x01, 3), 750);
}

TEST_F(SystemVarsTest, FloatAndStringTables) {
  context_->call_depth = 1;
  context_->call_real_params[1][2] = 2.5;
  context_->return_real_values[1][0] = -1.0;
  context_->thread_real_params[10] = 0.125;
  EXPECT_EQ(GetSystemFloat(0x0A, 0), 3.141592653589793);
  EXPECT_EQ(GetSystemFloat(0x33, 2), 2.5);
  EXPECT_EQ(GetSystemFloat(0x37, 0), -1.0);
  EXPECT_EQ(GetSystemFloat(0x3B, 10), 0.125);
  EXPECT_EQ(GetSystemFloat(0x3B, 11), 0.0);
  EXPECT_EQ(GetSystemFloat(0x01, 0), 0.0);

  char param[] = "call text";
  context_->call_string_params[1][3] = param;
  CommandLineArgs.args[0] = "/games/demo/kestrix";
  CommandLineArgs.args[1] = "\x83\x65\x83\x58\x83\x67";  // テスト
  EnginePaths.program_folder = "\\games\\demo\\";
  EnginePaths.app_data_folder = "\\home\\p\\.local\\share\\kestrix";
  ObjectTreeNode node{};
  char name[] = "SYSTEM";
  node.name = name;
  CurrentThreadNode = &node;
  std::strcpy(CgCurrentDir, "W0/ui");
  struct Case {
    uint32_t id;
    int64_t e;
    std::string want;
  };
  // Id 0x5C makes a one-character string from the low byte of the element: 0x141 & 0xFF = 0x41,
  // which is A, while 0 gives a NUL and so an empty string.
  const Case cases[] = {
      {0x0C, 0, "/games/demo/kestrix"}, {0x0C, 1, "\x83\x65\x83\x58\x83\x67"}, {0x0C, 8, ""}, {0x0C, 9, ""},
      {0x34, 3, "call text"}, {0x34, 4, ""}, {0x38, 0, ""}, {0x47, 0, "\\games\\demo\\"},
      {0x49, 0, "savech\\"}, {0x4A, 0, "\\home\\p\\.local\\share\\kestrix"}, {0x57, 0, ""}, {0x5A, 0, "SYSTEM"},
      {0x5C, 65, "A"}, {0x5C, 0x141, "A"}, {0x5C, 0, ""}, {0x5D, 0, "W0/ui"}, {0x5E, 0, "S0"},
      {0x5F, 0, ""}, {0x60, 0, "M0"}, {0x100, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.id, c.e), c.want) << std::hex << c.id << " " << c.e;
  EXPECT_EQ(TakeError(), 0);
}

// Without the shell's accessors there are no windows and every key is up; each owner installs its
// own part without undoing another's.
TEST_F(SystemVarsTest, OwnersInstallTheirOwnParts) {
  KeyStateTable.counter[5] = 17;
  WindowRecordTable.records[0]->cursor_x = 11;
  ResetSystemVarSources();
  EXPECT_EQ(GetSystemInteger(0x6D, 5), 0);
  EXPECT_EQ(GetSystemInteger(0x62, 0), 0);
  // With no key accessor the write still returns 0, but the value goes nowhere: the counter keeps
  // its 17.
  EXPECT_EQ(SystemVarAccess.set_integer(0x6D, 5, -3), 0);
  EXPECT_EQ(KeyStateTable.counter[5], 17);
  InstallShellSystemVarSources();
  EXPECT_EQ(GetSystemInteger(0x6D, 5), 17);
  EXPECT_EQ(GetSystemInteger(0x62, 0), 11);
  // Entries left null do not replace installed ones, so this swaps the cursor source alone and
  // keys are still read through the shell.
  SystemVarSourceTable cursor_only = {};
  cursor_only.window_cursor = [](int32_t, bool) { return int32_t{7}; };
  InstallSystemVarSources(cursor_only);
  EXPECT_EQ(GetSystemInteger(0x62, 0), 7);
  EXPECT_EQ(GetSystemInteger(0x6D, 5), 17);
}

TEST_F(SystemVarsTest, DroppedFileNameBeyondTheListFails) {
  EXPECT_EQ(Text(0x0E, 0), "");
  EXPECT_EQ(TakeError(), 107010);
}

TEST_F(SystemVarsTest, WritesReachTheRecords) {
  // Frame counters: a held key keeps positive values, a released one negative values.
  KeyStateTable.state[10] = 2;
  // Key 10 is held, so 25 is kept and -3 becomes 0; key 11 is up, so 10 becomes 0 and -10 is kept.
  // Id 0x6D takes the key number itself as its element, without the write map.
  EXPECT_EQ(SystemVarAccess.set_integer(0x6D, 10, 25), 0);
  EXPECT_EQ(KeyStateTable.counter[10], 25);
  EXPECT_EQ(SystemVarAccess.set_integer(0x6D, 10, -3), 0);
  EXPECT_EQ(KeyStateTable.counter[10], 0);
  EXPECT_EQ(SystemVarAccess.set_integer(0x6D, 11, 10), 0);
  EXPECT_EQ(KeyStateTable.counter[11], 0);
  EXPECT_EQ(SystemVarAccess.set_integer(0x6D, 11, -10), 0);
  EXPECT_EQ(KeyStateTable.counter[11], -10);
  // The press count that 0x176 writes is the one it reads.
  EXPECT_EQ(SystemVarAccess.set_integer(0x176, 0, 41), 0);
  EXPECT_EQ(KeyStateTable.presses[SystemVarWriteMap[128]], 41u);
  EXPECT_EQ(GetSystemInteger(0x176, 0), 41);
  // Window events and the menu command, read back through the readers.
  EXPECT_EQ(SystemVarAccess.set_integer(0x54, 0, 0x105), 0);
  // Only the low byte comes back: 0x105 & 0xFF = 5. Id 0x61 below must carry more than 32 bits,
  // which 1 << 40 shows.
  EXPECT_EQ(GetSystemInteger(0x54, 0), 5);
  EXPECT_EQ(SystemVarAccess.set_integer(0x61, 0, INT64_C(1) << 40), 0);
  EXPECT_EQ(GetSystemInteger(0x61, 0), INT64_C(1) << 40);
  EXPECT_EQ(SystemVarAccess.set_integer(0x6F, 0, 4), 0);
  EXPECT_EQ(GetSystemInteger(0x6F, 0), 4);
  // Joystick keys beyond the table are ignored.
  EXPECT_EQ(SystemVarAccess.set_integer(0xF1, 1000, 5), 0);
  EXPECT_EQ(SystemVarAccess.set_integer(0x17B, -40, 5), 0);
  // Ids without a destination refuse the write.
  EXPECT_EQ(SystemVarAccess.set_integer(0x31, 0, 1), -1);
  EXPECT_EQ(SystemVarAccess.set_integer(0x0D, 0, 1), -1);
  // Strings: the message buffers and two current folders, bounded to their sizes.
  EXPECT_EQ(SystemVarAccess.set_string(0x57, 0, "hello", 5), 0);
  EXPECT_EQ(Text(0x57), "hello");
  // 256 bytes, ending in a two-byte Shift_JIS character. The stored folder stops after the 254
  // single bytes: the character is dropped whole, so no lone lead byte 0x82 is left behind.
  const std::string long_dir = std::string(254, 'a') + "\x82\xa0";
  EXPECT_EQ(SystemVarAccess.set_string(0x5D, 0, long_dir.data(), static_cast<uint32_t>(long_dir.size())), 0);
  EXPECT_EQ(std::string(CgCurrentDir), std::string(254, 'a'));
  EXPECT_EQ(SystemVarAccess.set_string(0x60, 0, "M1", 2), 0);
  EXPECT_EQ(Text(0x60), "M1");
  EXPECT_EQ(SystemVarAccess.set_string(0x5E, 0, "S1", 2), -1);
}

// Every family of the integer write map lands in its own destination: released keys take a negative
// frame counter as it is, and the key map is the fixture's reversed one (index i is key 255 - i).
TEST_F(SystemVarsTest, EveryWriteFamilyReachesItsDestination) {
  struct Case {
    int32_t id;
    int64_t element;
    int64_t value;
    const int64_t* counter;     // the frame counter that must take the value, or
    const uint64_t* presses;    // the press count
  };
  // A row fills in one of the two pointers, and the loop picks its checks by it. For id 0xF5,
  // element 32 * 2 + 3 = 67 is joystick 2, button 3, at 0x184 + 72 + 3; for id 0xF6 + 7 the map
  // turns index 7 into key 248.
  const Case cases[] = {
      {0x70, 0, -7, &KeyStateTable.counter[255], nullptr},
      {0x70 + 5, 0, -8, &KeyStateTable.counter[250], nullptr},
      {0xF0, 0, -9, &KeyStateTable.counter[255 - 0x80], nullptr},
      {0xF1, 1, -10, &KeyStateTable.counter[0x180 + 36], nullptr},
      {0xF1 + 3, 2, -11, &KeyStateTable.counter[0x180 + 72 + 3], nullptr},
      {0xF5, 32 * 2 + 3, -12, &KeyStateTable.counter[0x184 + 72 + 3], nullptr},
      {0xF5, 31, -13, &KeyStateTable.counter[0x184 + 31], nullptr},
      {0xF6 + 7, 0, 14, nullptr, &KeyStateTable.presses[248]},
      {0xF6, 0, 15, nullptr, &KeyStateTable.presses[255]},
      {0x177, 1, 16, nullptr, &KeyStateTable.presses[0x180 + 36]},
      {0x177 + 2, 2, 17, nullptr, &KeyStateTable.presses[0x180 + 72 + 2]},
      {0x17A, 0, 18, nullptr, &KeyStateTable.presses[0x180 + 3]},
      {0x17B, 32 + 4, 19, nullptr, &KeyStateTable.presses[0x184 + 36 + 4]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id 0x" << std::hex << c.id << std::dec << " element " << c.element);
    // Both tables are cleared for each row, so the counts below catch a write that strays to
    // another key or to the other table. This needs rows whose value is not 0.
    std::memset(KeyStateTable.counter, 0, sizeof KeyStateTable.counter);
    std::memset(KeyStateTable.presses, 0, sizeof KeyStateTable.presses);
    EXPECT_EQ(SystemVarAccess.set_integer(c.id, c.element, c.value), 0);
    int64_t counters = 0;
    uint64_t presses = 0;
    for (int k = 0; k < kKeyCount; ++k) {
      counters += KeyStateTable.counter[k] != 0;
      presses += KeyStateTable.presses[k] != 0;
    }
    if (c.counter != nullptr) {
      EXPECT_EQ(*c.counter, c.value);
      EXPECT_EQ(counters, 1);
      EXPECT_EQ(presses, 0u);
      EXPECT_EQ(GetSystemInteger(c.id, c.element), c.value);
    } else {
      EXPECT_EQ(*c.presses, static_cast<uint64_t>(c.value));
      EXPECT_EQ(presses, 1u);
      EXPECT_EQ(counters, 0);
      EXPECT_EQ(GetSystemInteger(c.id, c.element), c.value);
    }
  }
  // The window event values, read back through their readers.
  const int64_t kBig = INT64_C(0x123456789);
  // Some values come back shortened: 0x1FE reads as 0xFE and 0x203 as 3, the low byte, while id
  // 0x6E keeps the low 32 bits. The second row for id 0x0F writes 0 over the 2, so clearing is
  // checked too.
  const struct {
    int32_t id;
    int64_t value, read;
  } events[] = {{0x0F, 2, 2}, {0x0F, 0, 0}, {0x52, 0x1FE, 0xFE}, {0x53, 0x203, 3}, {0x55, 0x102, 2}, {0x6E, kBig, 0x23456789}};
  for (const auto& e : events) {
    SCOPED_TRACE(testing::Message() << "id 0x" << std::hex << e.id);
    EXPECT_EQ(SystemVarAccess.set_integer(e.id, 0, e.value), 0);
    EXPECT_EQ(GetSystemInteger(e.id, 0), e.read);
  }
}

}  // namespace
// clang-format on
