// The programs the kestrix program starts on its own: the compiler a game of loose files ships, and
// the settings tool. A game's compiler runs only as an executable file inside the game; the settings
// tool is the engine's own, beside its executable, never a file of the game's folder, and a game cannot
// start the engine itself to reach it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

constexpr char kNoStartLine[] = "Kestrixコンパイラを起動できませんでした。";

// A game of loose files that copies own.txt to done.txt after running `body`, and ends.
kxw::GameSpec CopyingGame(const std::function<void(kxw::ScriptWriter&)>& body = nullptr) {
  kxw::GameSpec g;
  g.config.width = 160;
  g.config.height = 120;
  kxw::ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  if (body) body(s);
  s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "own.txt"), StrArg(kw::kFileB, "done.txt"), IntArg(kw::kFileCopy, 1)});
  s.End();
  g.scripts.push_back(s);
  return g;
}

class ProcessGateE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kx_gate_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    game_ = folder_ + "/game";
    std::filesystem::create_directories(game_);
    std::filesystem::create_directories(folder_ + "/outside");
    // Whatever the engine starts becomes this process's to wait for once the engine has ended.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  static void Tool(const std::string& path, const std::string& text, mode_t mode = 0755) {
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
  }
  // Runs `program` on the game, then waits for everything it started.
  kxe2e::RunResult Run(const std::string& program, const std::vector<std::string>& args = {}) {
    const kxe2e::RunResult r = kxe2e::Run(program, args, game_, folder_ + "/run");
    while (waitpid(-1, nullptr, 0) > 0) {}
    return r;
  }
  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }
  std::string folder_, game_;
};

TEST_F(ProcessGateE2eTest, AGamesCompilerRunsOnlyAsAnExecutableInsideTheGame) {
  const std::string compiler = game_ + "/system/KXCom/kxcom";
  const std::string touch = "#!/bin/sh\ntouch \"" + folder_ + "/pwned\"\n";
  struct Case {
    const char* what;
    std::function<void()> ship;
    bool runs;
  };
  const std::vector<Case> cases = {
      {"a link to the system's shell, with a plain text file kx for it",
       [&] { ASSERT_EQ(symlink("/bin/sh", compiler.c_str()), 0); }, false},
      {"a plain text file", [&] { Tool(compiler, touch, 0644); }, false},
      {"a link to a working compiler outside the game",
       [&] {
         std::filesystem::copy_file(KX_BINARY_DIR "/kxcom", folder_ + "/outside/kxcom",
                                    std::filesystem::copy_options::overwrite_existing);
         ASSERT_EQ(symlink((folder_ + "/outside/kxcom").c_str(), compiler.c_str()), 0);
       },
       false},
      {"a link inside to the game's executable compiler",
       [&] {
         std::filesystem::create_directories(game_ + "/tools");
         std::filesystem::copy_file(KX_BINARY_DIR "/kxcom", game_ + "/tools/compiler");
         ASSERT_EQ(symlink("../../tools/compiler", compiler.c_str()), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    std::filesystem::remove_all(game_, ignored);
    std::filesystem::remove(folder_ + "/pwned");
    ASSERT_TRUE(kxw::WriteGameFolder(game_, CopyingGame()));
    std::ofstream(game_ + "/own.txt") << "own";
    Tool(game_ + "/kx", touch, 0644);
    std::filesystem::create_directories(game_ + "/system/KXCom");
    c.ship();
    const kxe2e::RunResult r = Run(kxe2e::KestrixBin());
    EXPECT_FALSE(Exists(folder_ + "/pwned"));
    if (c.runs) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(Exists(game_ + "/done.txt")) << r.err;
    } else {
      // The start fails as a start that fails: its message, and start-up ends.
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find(kNoStartLine), std::string::npos) << r.err;
      EXPECT_FALSE(Exists(game_ + "/done.txt"));
    }
  }
}

TEST_F(ProcessGateE2eTest, TheSettingsToolIsTheEnginesOwn) {
  // A tool of that name shipped by the game, and the engine's own beside a copy of the engine.
  Tool(game_ + "/kxcfg-tool", "#!/bin/sh\ntouch \"" + folder_ + "/pwned\"\n");
  const std::string engine = folder_ + "/engine/kestrix";
  std::filesystem::create_directories(folder_ + "/engine");
  if (link(kxe2e::KestrixBin(), engine.c_str()) != 0) {
    std::filesystem::copy_file(kxe2e::KestrixBin(), engine);
    chmod(engine.c_str(), 0755);
  }
  Tool(folder_ + "/engine/kxcfg-tool", "#!/bin/sh\necho \"$1\" > \"" + folder_ + "/started.txt\"\n");

  // The player asks the engine that has no tool beside it: nothing starts, and it ends at once.
  kxe2e::RunResult r = Run(kxe2e::KestrixBin(), {"/kxcfg"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(Exists(folder_ + "/pwned"));

  // A game starts the engine itself with the switch, by the name the system gives the running
  // program and by the engine's path: neither starts.
  ASSERT_TRUE(kxw::WriteGameFolder(
      game_, CopyingGame([&](kxw::ScriptWriter& s) {
        for (const std::string& self : {std::string("\\proc\\self\\exe"), std::string(kxe2e::KestrixBin())}) {
          s.Cmd(cmd::kFile,
                {StrArg(kw::kFileA, self), StrArg(kw::kFileParams, "/kxcfg"), IntArg(kw::kFileOpenWait, 1)});
        }
      })));
  std::ofstream(game_ + "/own.txt") << "own";
  r = Run(kxe2e::KestrixBin());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Exists(game_ + "/done.txt")) << r.err;
  EXPECT_FALSE(Exists(folder_ + "/pwned"));

  // The engine with its tool beside it starts that tool with the switch, in any case, and ends.
  r = Run(engine, {"/KXCFG", "ignored"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kxe2e::ReadText(folder_ + "/started.txt"), "/kxcfg\n");
  EXPECT_FALSE(Exists(folder_ + "/pwned"));
}

}  // namespace
