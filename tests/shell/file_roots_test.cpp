// The folders a game's commands reach, as start-up sets them from what the player gave: writes in the
// game folder, the project folder and the engine's own data and documents folders; reads there too;
// programs only from the game folder. A link the game ships (a save folder leading to / or to the home
// folder, a project folder named by the compiler) moves none of them; a game folder the player reaches
// through a link of their own is the game folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fake/fake_host_facts.h"
#include "platform/host_path.h"
#include "shell/engine_paths.h"
#include "shell/file_system_ops.h"
#include "shell/host_command_paths.h"
#include "support/test_folder.h"

namespace {

class FileRootsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestFolder("kx_roots_", &base_, &old_cwd_));
    home_ = base_ + "/home";
    game_ = base_ + "/games/real";
    for (const std::string& d :
         {home_ + "/.local/share/applications", home_ + "/Documents", game_, base_ + "/engine", base_ + "/project"}) {
      std::filesystem::create_directories(d);
    }
    Write(home_ + "/secret.txt");
    Write(home_ + "/Documents/thesis.odt");
    Write(base_ + "/engine/manual.txt");
    Write(base_ + "/engine/kestrix");
    Write(game_ + "/tool");
    ASSERT_EQ(symlink((base_ + "/games/real").c_str(), (base_ + "/mygame").c_str()), 0);
    InstallFakeHostFacts();
    TheFakeHostFacts.app_data_folder = home_ + "/.local/share";
    TheFakeHostFacts.documents_folder = home_ + "/Documents";
  }
  void TearDown() override {
    ResetPathRoots();
    ResetEnginePaths();
    RemoveFakeHostFacts();
    RemoveTestFolder(base_, old_cwd_);
    ForgetHostPathCache();
  }
  static void Write(const std::string& path) { std::ofstream(path) << "x"; }
  // Starts as the engine does: the game folder through the player's link, then its roots.
  void StartIn(const char* project) {
    ASSERT_EQ(InitPaths(base_ + "/engine/kestrix", (base_ + "/mygame").c_str(), project), 0);
    std::filesystem::current_path(HostPaths.game_folder);
    ForgetHostPathCache();
    SetFileCommandRoots();
  }
  static bool Writable(const std::string& engine_path) {
    std::string real;
    return HostPathForWrite(engine_path.c_str(), &real);
  }
  static bool Readable(const std::string& engine_path) {
    std::string real;
    return HostPathForRead(engine_path.c_str(), &real);
  }
  static bool Startable(const std::string& host_path) {
    std::string real;
    return ResolveStartableHostPath(host_path, &real);
  }
  std::string base_, home_, game_, old_cwd_;
};

TEST_F(FileRootsTest, TheEnginesOwnFoldersAreAnsweredAndNotMade) {
  StartIn(nullptr);
  EXPECT_EQ(EnginePaths.app_data_folder, EngineFormOfHostPath(home_ + "/.local/share/kestrix"));
  EXPECT_EQ(EnginePaths.documents_folder, EngineFormOfHostPath(home_ + "/Documents/Kestrix"));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/.local/share/kestrix"));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/Documents/Kestrix"));
  // A game's folder inside them is made when the game writes there, in the engine's spelling though
  // the command lower-cases the path.
  std::string shots;
  ASSERT_TRUE(PrepareCommandPath((EnginePaths.documents_folder + "\\Game\\").c_str(), kFolderChainSize, &shots));
  ASSERT_EQ(CreateDirectoryChain(shots.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(home_ + "/Documents/Kestrix/game"));
  EXPECT_FALSE(std::filesystem::exists(home_ + "/Documents/kestrix"));
  std::string real;
  EXPECT_TRUE(HostPathForWrite((shots + "shot.png").c_str(), &real));
  EXPECT_EQ(real, home_ + "/Documents/Kestrix/game/shot.png");
}

TEST_F(FileRootsTest, WritesReachTheGameTheProjectAndTheEnginesFoldersOnly) {
  StartIn((base_ + "/project").c_str());
  const std::string docs = EngineFormOfHostPath(home_ + "/Documents");
  const std::string data = EngineFormOfHostPath(home_ + "/.local/share");
  struct Case {
    std::string path;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"shot.png", true},
      {EngineFormOfHostPath(base_ + "/mygame") + "\\shot.png", true},
      {EngineFormOfHostPath(base_ + "/project") + "\\savech\\a.sd", true},
      {EnginePaths.documents_folder + "\\game\\shot.png", true},
      {EnginePaths.app_data_folder + "\\game\\settings.dat", true},
      {docs + "\\x", false},
      {docs + "\\thesis.odt", false},
      {docs + "\\kestrix2\\x", false},
      {data + "\\applications\\evil.desktop", false},
      {EngineFormOfHostPath(home_) + "\\.bashrc", false},
      {EngineFormOfHostPath(base_ + "/engine") + "\\kestrix", false},
      {"..\\x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Writable(c.path), c.allowed);
  }
}

TEST_F(FileRootsTest, ASaveFolderLinkedOutIsNoRoot) {
  for (const std::string& target : {std::string("/"), home_}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(game_ + "/savech");
    ASSERT_EQ(symlink(target.c_str(), (game_ + "/savech").c_str()), 0);
    StartIn(nullptr);
    EXPECT_FALSE(Writable("savech\\a.sd"));
    EXPECT_FALSE(Writable("savech\\new\\"));
    EXPECT_FALSE(Writable("savech"));
    EXPECT_FALSE(Readable("savech\\secret.txt"));
    EXPECT_FALSE(Readable(target == "/" ? "savech\\etc\\passwd" : "savech\\secret.txt"));
    EXPECT_TRUE(Writable("a.sd"));
  }
}

TEST_F(FileRootsTest, AProjectFolderNamedByTheCompilerIsNoRoot) {
  ASSERT_EQ(symlink(home_.c_str(), (game_ + "/proj").c_str()), 0);
  ASSERT_EQ(InitPaths(base_ + "/engine/kestrix", (base_ + "/mygame").c_str(), nullptr), 0);
  // What a compiler of the game's answers becomes the current folder, not a root.
  EnginePaths.project_folder = EngineFormOfHostPath(game_ + "/proj") + "\\";
  SetFileCommandRoots();
  std::filesystem::current_path(game_ + "/proj");
  ForgetHostPathCache();
  EXPECT_FALSE(Writable("savech\\a.sd"));
  EXPECT_FALSE(Readable("secret.txt"));
}

// The engine's program folder is no root: installed, it is a folder of system programs. Run in its
// own folder, the engine has it as the game folder, and as such it is a root.
TEST_F(FileRootsTest, ReadsAndProgramsStayInTheGamesFoldersNotTheEngines) {
  StartIn(nullptr);
  Write(game_ + "/own.txt");
  std::filesystem::create_directories(home_ + "/Documents/Kestrix/game");
  Write(home_ + "/Documents/Kestrix/game/shot.png");
  Write(home_ + "/Documents/Kestrix/game/tool");
  EXPECT_TRUE(Readable("own.txt"));
  EXPECT_FALSE(Readable(EngineFormOfHostPath(base_ + "/engine/manual.txt")));
  EXPECT_TRUE(Readable(EnginePaths.documents_folder + "\\game\\shot.png"));
  EXPECT_FALSE(Readable(EngineFormOfHostPath(home_ + "/secret.txt")));
  EXPECT_FALSE(Readable(EngineFormOfHostPath(home_ + "/Documents/thesis.odt")));
  EXPECT_FALSE(Readable("\\etc\\passwd"));
  EXPECT_FALSE(Readable("..\\..\\home\\secret.txt"));

  EXPECT_TRUE(Startable(game_ + "/tool"));
  EXPECT_TRUE(Startable(base_ + "/mygame/tool"));
  EXPECT_FALSE(Startable(base_ + "/engine/kestrix"));
  EXPECT_FALSE(Startable(home_ + "/Documents/Kestrix/game/tool"));
  EXPECT_FALSE(Startable("/bin/sh"));

  ASSERT_EQ(InitPaths(base_ + "/engine/kestrix", nullptr, nullptr), 0);
  SetFileCommandRoots();
  EXPECT_TRUE(Readable(EngineFormOfHostPath(base_ + "/engine/manual.txt")));
  EXPECT_TRUE(Startable(base_ + "/engine/kestrix"));
  EXPECT_FALSE(Readable(EngineFormOfHostPath(game_ + "/own.txt")));
  EXPECT_FALSE(Startable(game_ + "/tool"));
}

// Another program's settings in the game's folders (a version-control folder, any spelling) take no
// copy, deletion or folder from a game, as if they lay outside; they still read.
TEST_F(FileRootsTest, VersionControlFoldersTakeNoWrites) {
  StartIn(nullptr);
  for (const char* vcs : {".git", ".svn", ".bzr"}) {
    std::filesystem::create_directories(game_ + "/" + vcs);
    Write(game_ + "/" + vcs + "/config");
  }
  std::ofstream(game_ + "/payload") << "[core]\n\tfsmonitor = sh kx\n";
  EXPECT_FALSE(CopyFileConfined("payload", ".git\\config"));
  EXPECT_FALSE(CopyFileConfined("payload", ".GIT\\config"));
  EXPECT_FALSE(CopyFileConfined("payload", ".git\\hooks\\pre-commit"));
  EXPECT_FALSE(CopyFileConfined("payload", ".svn\\x"));
  EXPECT_FALSE(DeleteFileConfined(".bzr\\config"));
  EXPECT_FALSE(DeleteFileConfined(".Bzr\\config"));
  EXPECT_FALSE(RemoveFolderConfined(".svn"));
  CreateDirectoryChain(".hg\\");
  CreateDirectoryChain("deep\\.Hg\\x\\");
  EXPECT_FALSE(CopyFileConfined("payload", "deep\\.Git"));
  EXPECT_FALSE(Writable(".git\\config"));
  for (const char* vcs : {".git", ".svn", ".bzr"}) {
    std::ifstream in(game_ + "/" + vcs + "/config");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "x") << vcs;
  }
  EXPECT_FALSE(std::filesystem::exists(game_ + "/.svn/x"));
  EXPECT_FALSE(std::filesystem::exists(game_ + "/.hg"));
  EXPECT_FALSE(std::filesystem::exists(game_ + "/deep/.Hg"));
  EXPECT_FALSE(std::filesystem::exists(game_ + "/deep/.Git"));
  EXPECT_FALSE(std::filesystem::exists(game_ + "/.git/hooks"));
  EXPECT_TRUE(std::filesystem::is_directory(game_ + "/deep"));
  EXPECT_EQ(FileOrFolderExists(".git", 1), 1);
  EXPECT_TRUE(CopyFileConfined(".git\\config", "copied"));
}

}  // namespace
