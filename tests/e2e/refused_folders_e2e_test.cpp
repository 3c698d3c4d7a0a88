// Game and project folders that would make the player's own folders a game's to write: the root
// folder, the home folder or a folder above it, and folders that hold the player's configuration, data
// or state folders, by any path. The kestrix program runs with its home and XDG folders in a test
// folder: a refused game folder ends the start before anything runs; a refused project folder gives
// way to the game folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/shell_process.h"
#include "support/writer/command_schema_host.h"
#include "support/writer/game_writer.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
using kxw::IntArg;
using kxw::StrArg;

std::string Engine(const std::string& host) {
  std::string s = host;
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

class RefusedFoldersE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kx_refused_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    home_ = folder_ + "/home";
    for (const std::string& d : {home_ + "/.local/share", folder_ + "/config", folder_ + "/st/state",
                                 folder_ + "/games/g", home_ + "/games/g", folder_ + "/project"}) {
      std::filesystem::create_directories(d);
    }
    std::filesystem::create_directory_symlink(home_, folder_ + "/home-link");
    saved_.Keep({"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "KESTRIX_PROJECT_DIR"});
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder_ + "/st/state").c_str(), 1);
    unsetenv("KESTRIX_PROJECT_DIR");
  }
  void TearDown() override {
    saved_.Restore();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // A game of loose files in `dir` that writes `marker` (an absolute engine path) and done.txt beside
  // itself.
  static void WriteGame(const std::string& dir, const std::string& marker) {
    kxw::GameSpec g;
    g.config.width = 160;
    g.config.height = 120;
    kxw::ScriptWriter s(0, "main.txt");
    s.Label("SYSTEM_START");
    s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "own.txt"), StrArg(kw::kFileB, marker), IntArg(kw::kFileCopy, 1)});
    s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "own.txt"), StrArg(kw::kFileB, "done.txt"), IntArg(kw::kFileCopy, 1)});
    s.End();
    g.scripts.push_back(s);
    ASSERT_TRUE(kxw::WriteGameFolder(dir, g));
    std::ofstream(dir + "/own.txt") << "own";
  }
  kxe2e::RunResult Run(const std::string& game) { return kxe2e::Run(kxe2e::KestrixBin(), {}, game, folder_ + "/run"); }
  std::string folder_, home_;
  kxe2e::SavedEnvironment saved_;
};

TEST_F(RefusedFoldersE2eTest, AGameFolderHoldingThePlayersFoldersEndsTheStart) {
  struct Case {
    std::string game;
    std::string reason;  // empty: the game runs
  };
  const std::vector<Case> cases = {
      {"/", "it is the root folder"},
      {home_, "it is the player's home folder " + home_},
      {folder_ + "/home-link", "it is the player's home folder " + home_},
      {home_ + "/games/..", "it is the player's home folder " + home_},
      {folder_, "it holds the player's home folder " + home_},
      {folder_ + "/config", "it holds the player's configuration folder " + folder_ + "/config"},
      {home_ + "/.local", "it holds the player's data folder " + home_ + "/.local/share"},
      {folder_ + "/st", "it holds the player's state folder " + folder_ + "/st/state"},
      {folder_ + "/games/g", ""},
      {home_ + "/games/g", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game);
    if (c.game != "/") WriteGame(c.game, Engine(folder_ + "/ran.txt"));
    std::filesystem::remove(folder_ + "/ran.txt");
    const kxe2e::RunResult r = Run(c.game);
    if (c.reason.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(std::filesystem::exists(c.game + "/done.txt")) << r.err;
      EXPECT_EQ(r.err.find("refused"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_NE(r.status, 0);
    // Named as the engine took it: by its real path.
    const std::string real = std::filesystem::canonical(c.game).string();
    EXPECT_EQ(r.err, "kestrix: the game folder " + real + " is refused: " + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/ran.txt"));
    if (c.game != "/") { EXPECT_FALSE(std::filesystem::exists(c.game + "/done.txt")); }
  }
}

TEST_F(RefusedFoldersE2eTest, ARefusedProjectFolderGivesWayToTheGameFolder) {
  const std::string game = folder_ + "/games/g";
  struct Case {
    std::string project;
    std::string reason;  // empty: the project folder is taken
  };
  const std::vector<Case> cases = {
      {"/", "it is the root folder"},
      {home_, "it is the player's home folder " + home_},
      {folder_, "it holds the player's home folder " + home_},
      {folder_ + "/config", "it holds the player's configuration folder " + folder_ + "/config"},
      {home_ + "/.local/share", "it holds the player's data folder " + home_ + "/.local/share"},
      {folder_ + "/st/state", "it holds the player's state folder " + folder_ + "/st/state"},
      {folder_ + "/project", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.project);
    // The game writes into the project folder by its absolute path, a write root only when taken (for
    // the root folder: into the test folder, which only the root would make one).
    const std::string marker = (c.project == "/" ? folder_ : c.project) + "/evil.txt";
    WriteGame(game, Engine(marker));
    std::filesystem::remove(game + "/done.txt");
    setenv("KESTRIX_PROJECT_DIR", c.project.c_str(), 1);
    if (c.reason.empty()) {
      // A project folder of the player's: its compiled files run, in it.
      WriteGame(c.project, Engine(marker));
      const kxe2e::RunResult r = Run(game);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(std::filesystem::exists(c.project + "/done.txt")) << r.err;
      EXPECT_TRUE(std::filesystem::exists(marker));
      continue;
    }
    const kxe2e::RunResult r = Run(game);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(game + "/done.txt")) << r.err;
    EXPECT_EQ(r.err, "kestrix: the project folder " + c.project + " is refused: " + c.reason +
                         "; the game folder stands in for it\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
  }
}

}  // namespace
