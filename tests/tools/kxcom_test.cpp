// The pass-through compiler hands the engine the project's chbin files: regular files whose real path
// lies inside chbin, and nothing that only a link, a FIFO or a device makes look like one.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fake/fake_notice.h"
#include "platform/random_bits.h"
#include "script/data/compiler_link.h"
#include "script/errors/error_report.h"
#include "support/odd_files.h"
#include "support/test_folder.h"

namespace {

class KxcomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    ResetErrorReporting();
    ResetCompilerFileTable();
    unsetenv("KESTRIX_PROJECT_DIR");
    ASSERT_TRUE(MakeTestFolder("kx_kxcom_", &folder_, &old_cwd_));
    project_ = folder_ + "/project";
    std::filesystem::create_directories(project_ + "/chbin");
    Write(folder_ + "/outside.kxb", "outside");
    Write(project_ + "/notes.kxb", "project, not chbin");
    Write(project_ + "/chbin/main.kxb", "main");
  }
  void TearDown() override {
    RemoveTestFolder(folder_, old_cwd_);
    ResetCompilerFileTable();
    RemoveFakeNotices();
    ResetErrorReporting();
  }
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  // Runs the real kxcom for `project`: the files it handed over, as "name=data".
  std::vector<std::string> HandedOver(const std::string& project) {
    ResetCompilerFileTable();
    std::string chosen;
    const CompilerLinkSetup setup{KX_BINARY_DIR "/kxcom", false, project, nullptr, RandomBits64, {}};
    EXPECT_EQ(RunCompiler(setup, &chosen), 0);
    std::filesystem::current_path(folder_);
    std::vector<std::string> out;
    for (const CompilerFileRecord& f : CompilerFileTable.files) {
      out.push_back(std::string(f.name) + "=" + std::string(reinterpret_cast<const char*>(f.data), f.length));
    }
    return out;
  }
  std::string folder_, old_cwd_, project_;
};

TEST_F(KxcomTest, OnlyRegularFilesInsideChbinAreHandedOver) {
  const std::string chbin = project_ + "/chbin/";
  ASSERT_EQ(symlink("main.kxb", (chbin + "inside.kxb").c_str()), 0);
  ASSERT_EQ(symlink("../notes.kxb", (chbin + "up.kxb").c_str()), 0);
  int n = 0;
  for (const OddFileCase& c : kOddFiles) {
    if (!MakeOddFile(c.kind, chbin + "odd" + std::to_string(++n) + ".kxb", folder_ + "/outside.kxb")) {
      EXPECT_EQ(c.kind, OddFile::kDevice) << c.what;  // only a device may need rights the test lacks
    }
  }
  EXPECT_EQ(HandedOver(project_), (std::vector<std::string>{"chbin\\inside.kxb=main", "chbin\\main.kxb=main"}));
}

TEST_F(KxcomTest, AChbinLeadingOutOfTheProjectHandsNothingOver) {
  const std::string other = folder_ + "/other";
  std::filesystem::create_directories(other + "/chbin");
  Write(other + "/chbin/leak.kxb", "outside");
  const std::string project = folder_ + "/linked";
  std::filesystem::create_directories(project);
  ASSERT_EQ(symlink((other + "/chbin").c_str(), (project + "/chbin").c_str()), 0);
  EXPECT_TRUE(HandedOver(project).empty());
  // The project itself may be reached through a link of the player's.
  ASSERT_EQ(symlink(project_.c_str(), (folder_ + "/mine").c_str()), 0);
  EXPECT_EQ(HandedOver(folder_ + "/mine"), std::vector<std::string>{"chbin\\main.kxb=main"});
}

}  // namespace
