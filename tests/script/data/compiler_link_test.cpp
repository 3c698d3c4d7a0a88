// The compiler link: a compiler following a plan hands over files, announces odd sizes, fails, or
// sends malformed blocks; names taken first are skipped; the data-block walker on its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_notice.h"
#include "platform/random_bits.h"
#include "platform/shared_memory.h"
#include "platform/termination_signal.h"
#include "script/data/compiler_link.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"
#include "support/test_folder.h"

namespace {

const char* PlanCompiler() { return KX_BINARY_DIR "/tests/kxcom_plan"; }

// A random source that gives the bits the test chose, then none.
std::vector<uint64_t> ScriptedBitsList;
size_t ScriptedBitsNext = 0;
bool ScriptedBits(uint64_t* bits) {
  if (ScriptedBitsNext >= ScriptedBitsList.size()) return false;
  *bits = ScriptedBitsList[ScriptedBitsNext++];
  return true;
}
void ScriptBits(std::vector<uint64_t> bits) {
  ScriptedBitsList = std::move(bits);
  ScriptedBitsNext = 0;
}

// This process's blocks in /dev/shm: the names that hold its user and process id.
std::set<std::string> OwnBlocks() {
  const std::string own = "." + std::to_string(getuid()) + "." + std::to_string(getpid()) + ".";
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("/dev/shm")) {
    const std::string name = e.path().filename().string();
    if (name.rfind(kControlBlockName, 0) == 0 && name.find(own) != std::string::npos) names.insert(name);
  }
  return names;
}

std::string ControlName(uint64_t bits) { return SharedBlockName(kControlBlockName, NewSharedLinkId(bits)); }
std::string DataName(uint64_t bits) { return SharedBlockName(kDataBlockName, NewSharedLinkId(bits)); }

// A block record: name (its NUL added) and data.
std::string Record(const std::string& name, const std::string& data) {
  std::string r;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>(v >> (8 * i)));
  };
  u32(static_cast<uint32_t>(name.size() + 1));
  r += name;
  r.push_back('\0');
  u32(static_cast<uint32_t>(data.size()));
  r += data;
  return r;
}

std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 15]);
  }
  return out;
}

class CompilerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    ResetErrorReporting();
    ResetCompilerFileTable();
    ASSERT_TRUE(MakeTestFolder("kx_link_", &folder_, &old_cwd_));
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    RemoveTestFolder(folder_, old_cwd_);
    ResetCompilerFileTable();
    TheFakeNotices.Take();
    RemoveFakeNotices();
    ResetErrorReporting();
  }
  void Plan(const std::string& text) { std::ofstream(folder_ + "/kxcom.plan") << text; }
  int Run(const std::string& compiler = PlanCompiler(), bool (*random_bits)(uint64_t*) = RandomBits64) {
    project_.clear();
    const std::set<std::string> before = OwnBlocks();
    const CompilerLinkSetup setup{compiler, false, folder_, nullptr, random_bits, {}};
    const int r = RunCompiler(setup, &project_);
    // Every way out takes the link's names away, and only those.
    EXPECT_EQ(OwnBlocks(), before);
    return r;
  }
  static std::vector<std::string> NoticeTexts() {
    std::vector<std::string> out;
    for (const RecordedNotice& n : TheFakeNotices.Take()) out.push_back(std::to_string(n.code) + ":" + n.text);
    return out;
  }

  std::string folder_, old_cwd_, project_;
};

TEST_F(CompilerLinkTest, NoFilesWithResultOneGoesOnInTheProjectFolder) {
  const std::string project = folder_ + "/proj";
  std::filesystem::create_directories(project);
  Plan("count 0\nsize 0\nseen " + folder_ + "/seen\nproject " + project + "\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(project_, project);
  EXPECT_EQ(std::filesystem::current_path().string(), project);
  EXPECT_TRUE(CompilerFileTable.files.empty());
  EXPECT_TRUE(NoticeTexts().empty());
  // A size of 0 stands for a 16-byte data block.
  std::ifstream seen(folder_ + "/seen");
  size_t size = 0;
  seen >> size;
  EXPECT_EQ(size, 16u);
}

TEST_F(CompilerLinkTest, HandedOverFilesWinOverLooseOnes) {
  std::filesystem::create_directories(folder_ + "/chbin");
  std::ofstream(folder_ + "/chbin/kxc.kxb") << "loose";
  const std::string block = Record("chbin\\kxc.kxb", "handed") + Record("chbin\\kxt.kxb", "");
  Plan("count 2\nsize " + std::to_string(block.size()) + "\nblock " + Hex(block) + "\n");
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(CompilerFileTable.files.size(), 2u);
  EXPECT_STREQ(CompilerFileTable.files[1].name, "chbin\\kxt.kxb");
  EXPECT_EQ(CompilerFileTable.files[1].length, 0u);
  FileSource source{};
  ASSERT_EQ(ReadNamedFile(&source, "chbin\\KXC.kxb", 1, 1), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(source.data), source.size), "handed");
  std::free(source.data);
}

TEST_F(CompilerLinkTest, FailuresOfTheCompilerEndStartUpWithoutAMessage) {
  for (const char* plan : {"exit_early\n", "result 0\n", "result 7\n", "project /nonexistent/kx_project\n"}) {
    SCOPED_TRACE(plan);
    Plan(plan);
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(NoticeTexts().empty());
    EXPECT_EQ(std::filesystem::current_path().string(), folder_);
  }
}

TEST_F(CompilerLinkTest, MalformedBlocksAreRefusedWithTheCommunicationMessage) {
  const std::string good = Record("chbin\\a.kxb", "abc");
  std::string no_nul = good;
  no_nul[4 + 11] = 'x';  // the name's NUL
  std::string zero_name = good;
  zero_name[0] = 0;
  std::string long_data = good;
  long_data[4 + 12] = 100;  // a data length past the block
  struct Case {
    std::string block;
    uint32_t count;
  };
  const std::vector<Case> cases = {
      {no_nul, 1}, {zero_name, 1}, {long_data, 1}, {good, 2}, {good.substr(0, 6), 1}, {std::string(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.block));
    Plan("count " + std::to_string(c.count) + "\nsize " + std::to_string(c.block.size()) + "\nblock " + Hex(c.block) +
         "\n");
    EXPECT_EQ(Run(), -1);
    EXPECT_TRUE(CompilerFileTable.files.empty());
    const std::vector<std::string> notices = NoticeTexts();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("\x83\x52\x83\x93\x83\x70\x83\x43\x83\x89"), std::string::npos);  // "コンパイラ"
    ResetErrorReporting();
  }
  Plan("project_unended\n");
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(NoticeTexts().size(), 1u);
}

// A termination signal ends either wait: for the announcement, and for the compiler's end. The
// compiler is ended with the engine, and the blocks go.
TEST_F(CompilerLinkTest, ATerminationSignalEndsTheWait) {
  InstallTerminationSignals();
  for (const char* plan : {"hang_before\n", "count 0\nhang_after\n"}) {
    SCOPED_TRACE(plan);
    ResetTerminationSignal();
    Plan(plan);
    std::thread signal([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      RaiseTerminationSignal();
    });
    EXPECT_EQ(Run(), 1);
    signal.join();
    EXPECT_TRUE(NoticeTexts().empty());
    // The compiler was ended and reaped: this process has no child left.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  }
  ResetTerminationSignal();
}

TEST_F(CompilerLinkTest, MissingCompilerShowsTheLicenceNotice) {
  EXPECT_EQ(Run(folder_ + "/system/KXCom/kxcom"), 1);
  EXPECT_EQ(TheFakeNotices.ErrorCodes(), std::vector<int32_t>{100000});
}

// Names taken before the engine makes them (here: the first pair's control block and the second
// pair's data block, by another user where the test may give them away) are left as they are, and new
// names are drawn; the compiler finds the pair that was made through the environment.
TEST_F(CompilerLinkTest, TakenNamesAreSkipped) {
  const uint64_t first = 0x0123456789abcdefull, second = 0xfedcba9876543210ull, third = 0x5a5a5a5a00000001ull;
  SharedBlock taken_control, taken_data;
  ASSERT_TRUE(CreateSharedBlock(ControlName(first), 8, &taken_control));
  ASSERT_TRUE(CreateSharedBlock(DataName(second), 8, &taken_data));
  if (geteuid() == 0) {
    ASSERT_EQ(fchown(taken_control.fd, 65534, 65534), 0);
    ASSERT_EQ(fchown(taken_data.fd, 65534, 65534), 0);
  }
  ASSERT_TRUE(WriteShared(taken_data, 0, "theirs", 6));
  ScriptBits({first, second, third});
  const std::string block = Record("chbin\\mine.kxb", "mine");
  Plan("count 1\nsize " + std::to_string(block.size()) + "\nblock " + Hex(block) + "\nlink " + folder_ + "/link\n");
  EXPECT_EQ(Run(PlanCompiler(), ScriptedBits), 0);
  ASSERT_EQ(CompilerFileTable.files.size(), 1u);
  EXPECT_STREQ(CompilerFileTable.files[0].name, "chbin\\mine.kxb");
  std::string handed;
  std::ifstream(folder_ + "/link") >> handed;
  EXPECT_EQ(handed, ControlName(third));
  EXPECT_EQ(ScriptedBitsNext, 3u);
  // The taken names are still there, untouched.
  char text[7] = {};
  EXPECT_TRUE(ReadShared(taken_data, 0, text, 6));
  EXPECT_STREQ(text, "theirs");
  EXPECT_TRUE(std::filesystem::exists("/dev/shm" + ControlName(first)));
  EXPECT_TRUE(std::filesystem::exists("/dev/shm" + DataName(second)));
  EXPECT_FALSE(std::filesystem::exists("/dev/shm" + ControlName(second)));

  // Every try taken, or no random bits at all: no link and the communication message; no compiler runs.
  std::vector<SharedBlock> all_taken(kLinkNameTries);
  std::vector<uint64_t> bits;
  for (int i = 0; i < kLinkNameTries; ++i) {
    bits.push_back(third + 1 + i);
    ASSERT_TRUE(CreateSharedBlock(ControlName(bits.back()), 8, &all_taken[i]));
  }
  bits.push_back(third + 100);  // never reached
  for (const std::vector<uint64_t>& script : {bits, std::vector<uint64_t>{}}) {
    SCOPED_TRACE(script.size());
    std::filesystem::remove(folder_ + "/link");
    ScriptBits(script);
    EXPECT_EQ(Run(PlanCompiler(), ScriptedBits), -1);
    EXPECT_EQ(NoticeTexts().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/link"));
    EXPECT_EQ(ScriptedBitsNext, script.empty() ? 0u : size_t{kLinkNameTries});
    ResetErrorReporting();
  }
  for (SharedBlock& b : all_taken) CloseSharedBlock(&b, true);
  CloseSharedBlock(&taken_data, true);
  CloseSharedBlock(&taken_control, true);
}

// Another engine of the same user is in the middle of its own link: its blocks are named for it, so
// this link neither takes them away nor reads them, and both compilers find their own engine.
TEST_F(CompilerLinkTest, AnotherEnginesLinkIsLeftAlone) {
  const std::string other = NewSharedLinkId(0x1234);
  SharedBlock control, data;
  ASSERT_TRUE(CreateSharedBlock(SharedBlockName(kControlBlockName, other), kControlBlockSize, &control));
  ASSERT_TRUE(CreateSharedBlock(SharedBlockName(kDataBlockName, other), 16, &data));
  const uint8_t busy[4] = {1, 0, 0, 0};
  ASSERT_TRUE(WriteShared(control, kCtlEngineStatus, busy, 4));
  ASSERT_TRUE(WriteShared(data, 0, "other engine", 12));
  const std::string block = Record("chbin\\mine.kxb", "mine");
  Plan("count 1\nsize " + std::to_string(block.size()) + "\nblock " + Hex(block) + "\n");
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(CompilerFileTable.files.size(), 1u);
  EXPECT_STREQ(CompilerFileTable.files[0].name, "chbin\\mine.kxb");
  // The other engine's blocks are whole and still there under their names.
  uint8_t status[4] = {};
  char text[13] = {};
  EXPECT_TRUE(ReadShared(control, kCtlEngineStatus, status, 4));
  EXPECT_EQ(status[0], 1);
  EXPECT_TRUE(ReadShared(data, 0, text, 12));
  EXPECT_STREQ(text, "other engine");
  EXPECT_TRUE(std::filesystem::exists("/dev/shm" + SharedBlockName(kControlBlockName, other)));
  EXPECT_TRUE(std::filesystem::exists("/dev/shm" + SharedBlockName(kDataBlockName, other)));
  CloseSharedBlock(&data, true);
  CloseSharedBlock(&control, true);
}

TEST(CompilerFileTableWalk, CountsAndBounds) {
  const std::string two = Record("a", "1") + Record("b", "22");
  CompilerFileTableRecord table;
  EXPECT_EQ(BuildCompilerFileTable(std::vector<uint8_t>(two.begin(), two.end()), 2, &table), 0);
  ASSERT_EQ(table.files.size(), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(table.files[1].data), table.files[1].length), "22");
  // Fewer records than the block holds are taken as announced; more are refused.
  EXPECT_EQ(BuildCompilerFileTable(std::vector<uint8_t>(two.begin(), two.end()), 1, &table), 0);
  EXPECT_EQ(table.files.size(), 1u);
  EXPECT_EQ(BuildCompilerFileTable(std::vector<uint8_t>(two.begin(), two.end()), 3, &table), -1);
  EXPECT_TRUE(table.files.empty());
}

}  // namespace
