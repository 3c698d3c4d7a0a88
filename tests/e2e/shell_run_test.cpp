// The kestrix program end to end, without a display: it runs a writer-made game from a pack beside
// it, from pac/ or appended to a copy of itself, to the game's end command; errors end it with a
// non-zero status; a second start of the same game hands over to the first; a termination request
// ends it cleanly.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/shell_process.h"
#include "platform/instance_lock.h"
#include "shell/engine_paths.h"
#include "shell/process_entry.h"
#include "support/writer/appended_writer.h"
#include "support/writer/game_writer.h"
#include "support/writer/pack_writer.h"
#include "support/writer/settings_writer.h"

namespace {

using kxw::Bytecode;
using kxw::GameSpec;
using kxw::ScriptWriter;

// A game whose label errors name the label.
GameSpec WithTexts() {
  GameSpec g;
  g.error_texts.push_back({108180, "label not found: %s"});
  return g;
}

// Waits one frame `times` times, then ends.
GameSpec EndingGame(int32_t frame_thread, int64_t times = 3) {
  GameSpec g = WithTexts();
  g.config.frame_thread = frame_thread;
  ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Loop(Bytecode().Int(times));
  s.Cmd(kxw::cmd::kWait, {kxw::IntArg(0, 1)});
  s.EndLoop();
  s.End();
  g.scripts.push_back(s);
  return g;
}

// Runs two frames, then jumps to a label that does not exist.
GameSpec FailingGame(int32_t frame_thread) {
  GameSpec g = WithTexts();
  g.config.frame_thread = frame_thread;
  ScriptWriter s(0, "broken.txt");
  s.Label("SYSTEM_START");
  s.Cmd(kxw::cmd::kWait, {kxw::IntArg(0, 2)});
  s.JumpExpr(Bytecode().Str("NOWHERE"));
  s.End();
  g.scripts.push_back(s);
  return g;
}

// Waits one frame after another for ever.
GameSpec EndlessGame() {
  GameSpec g;
  ScriptWriter s(0, "endless.txt");
  s.Label("SYSTEM_START");
  s.Loop(Bytecode().Int(-1));
  s.Cmd(kxw::cmd::kWait, {kxw::IntArg(0, 1)});
  s.EndLoop();
  s.End();
  g.scripts.push_back(s);
  return g;
}

class ShellRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kx_shell_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Dir(const std::string& name) {
    const std::string d = folder_ + "/" + name;
    std::filesystem::create_directories(d);
    return d;
  }
  kxe2e::RunResult RunGame(const std::string& game_dir, const std::vector<std::string>& args = {}) {
    return kxe2e::Run(kxe2e::KestrixBin(), args, game_dir, game_dir + "/../" + std::to_string(++runs_));
  }
  std::string folder_;
  int runs_ = 0;
};

TEST_F(ShellRunTest, RunsAGameToItsEndFromEveryPackPlace) {
  for (int32_t frame_thread : {0, 1}) {
    SCOPED_TRACE(frame_thread);
    const GameSpec game = EndingGame(frame_thread);
    const std::string tag = std::to_string(frame_thread);

    const std::string beside = Dir("beside" + tag);
    ASSERT_TRUE(kxw::WriteGamePack(beside + "/data.kxp", game));
    kxe2e::RunResult r = RunGame(beside);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const std::string in_pac = Dir("pac" + tag);
    ASSERT_TRUE(kxw::WriteGamePack(in_pac + "/pac/game.kxp", game));
    r = RunGame(in_pac);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // Appended to a copy of the program, which runs from its own folder without the override.
    const std::string packed = Dir("appended" + tag);
    ASSERT_TRUE(kxw::WriteGamePack(folder_ + "/game" + tag + ".kxp", game));
    const std::string image = kxe2e::ReadText(folder_ + "/game" + tag + ".kxp");
    const std::string copy = packed + "/mygame";
    ASSERT_TRUE(kxw::WriteProgramWithPack(kxe2e::KestrixBin(), copy, std::vector<uint8_t>(image.begin(), image.end())));
    kxe2e::Child c = kxe2e::Start(copy, {}, "", folder_ + "/appended" + tag);
    r = kxe2e::Wait(&c);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(ShellRunTest, DamagedUserSettingsAndSoundOnStillRun) {
  GameSpec game = EndingGame(0);
  game.config.sound = 1;  // no sound device here: the engine runs without sound
  struct Case {
    const char* what;
    std::vector<uint8_t> settings;
    bool gpu;  // drawing word 0 or 1
  };
  const Case cases[] = {
      {"cut short: the missing words read as 0", {0xFF, 0xFE, 0x01}, true},
      {"every word out of range", std::vector<uint8_t>(128, 0xEE), false},
      {"GPU drawing asked for", kxw::UserSettingsFile(kxw::UserSettingsWords({{8, 1}, {4, 1}})), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = Dir(std::string("settings_") + std::to_string(runs_));
    ASSERT_TRUE(kxw::WriteGamePack(dir + "/data.kxp", game));
    ASSERT_TRUE(kxw::WriteBytesFile(dir + "/kxcfg.dat", c.settings));
    const kxe2e::RunResult r = RunGame(dir);
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.gpu) {
      // This build draws on the CPU: the fallback notice is shown once and the game runs.
      EXPECT_NE(r.err.find("CPU"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST_F(ShellRunTest, AScriptErrorEndsTheRunWithItsTextAndAFailureStatus) {
  for (int32_t frame_thread : {0, 1}) {
    SCOPED_TRACE(frame_thread);
    const std::string game = Dir("broken" + std::to_string(frame_thread));
    ASSERT_TRUE(kxw::WriteGamePack(game + "/data.kxp", FailingGame(frame_thread)));
    const kxe2e::RunResult r = RunGame(game);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("broken.txt"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("NOWHERE"), std::string::npos) << r.err;
  }
}

// Without a runtime folder the lock goes to the user's state folder in the home; a folder another
// user made in the shared temporary folder no longer matters. When no private folder can be had at
// all, the game still runs, without the single-instance check, and says so in one line.
TEST_F(ShellRunTest, TheLockNeedsNoSharedFolderAndItsAbsenceOnlyCostsTheCheck) {
  struct SavedEnv {
    const char* name;
    bool set;
    std::string value;
  };
  std::vector<SavedEnv> saved;
  for (const char* name : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "HOME", "TMPDIR"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v != nullptr, v != nullptr ? v : ""});
  }
  const std::string tmp = Dir("tmp");
  unsetenv("XDG_RUNTIME_DIR");
  setenv("HOME", Dir("home").c_str(), 1);
  setenv("XDG_STATE_HOME", (folder_ + "/state").c_str(), 1);
  setenv("TMPDIR", tmp.c_str(), 1);
  if (geteuid() == 0) {
    // Another user's folder where the lock used to fall back to.
    const std::string old_place = tmp + "/kestrix-" + std::to_string(geteuid());
    ASSERT_EQ(mkdir(old_place.c_str(), 0777), 0);
    ASSERT_EQ(chown(old_place.c_str(), 65534, 65534), 0);
  }

  const std::string game = Dir("game");
  ASSERT_TRUE(kxw::WriteGamePack(game + "/data.kxp", FailingGame(0)));
  kxe2e::RunResult r = RunGame(game);
  EXPECT_EQ(r.status, 1);  // the game ran, into its error
  EXPECT_NE(r.err.find("NOWHERE"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(kUnguardedRunLine), std::string::npos) << r.err;
  struct stat st;
  ASSERT_EQ(lstat((folder_ + "/state/kestrix").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A symlink in the state folder's place: no private folder at all.
  std::filesystem::remove_all(folder_ + "/state/kestrix");
  const std::string elsewhere = Dir("elsewhere");
  std::filesystem::create_directory_symlink(elsewhere, folder_ + "/state/kestrix");
  r = RunGame(game);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("NOWHERE"), std::string::npos) << r.err;
  const size_t line = r.err.find(kUnguardedRunLine);
  EXPECT_NE(line, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(kUnguardedRunLine, line + 1), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));

  for (const SavedEnv& e : saved) {
    if (e.set) {
      setenv(e.name, e.value.c_str(), 1);
    } else {
      unsetenv(e.name);
    }
  }
}

TEST_F(ShellRunTest, StartUpFailuresAndSwitchesEndWithoutAWindow) {
  // No game at all: the configuration cannot be read.
  const std::string empty = Dir("empty");
  kxe2e::RunResult r = RunGame(empty);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("kxcfg.kxb"), std::string::npos) << r.err;

  // A game whose start label is missing: the script system does not start.
  GameSpec no_start = EndingGame(0);
  no_start.scripts[0] = ScriptWriter(0, "main.txt");
  no_start.scripts[0].End();
  const std::string unstarted = Dir("unstarted");
  ASSERT_TRUE(kxw::WriteGamePack(unstarted + "/data.kxp", no_start));
  r = RunGame(unstarted);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("SYSTEM_START"), std::string::npos) << r.err;

  // A damaged configuration: the window size is out of range.
  GameSpec bad_size = EndingGame(0);
  bad_size.config.width = 5;
  bad_size.error_texts.push_back({901020, "bad configuration"});
  const std::string damaged = Dir("damaged");
  ASSERT_TRUE(kxw::WriteGamePack(damaged + "/data.kxp", bad_size));
  r = RunGame(damaged);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("901020"), std::string::npos) << r.err;

  // "/info" in any case shows the libraries' licences and ends.
  r = RunGame(unstarted, {"/InFo"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("zlib"), std::string::npos) << r.err;

  // "/kxcfg" in any case starts the engine's settings tool (process_gate_e2e_test) and ends.
  r = RunGame(unstarted, {"/KXCFG", "ignored"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");

  // A switch counts only as the first argument.
  r = RunGame(unstarted, {"x", "/info"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("zlib"), std::string::npos);
}

TEST_F(ShellRunTest, ASecondStartAsksTheFirstForwardAndEnds) {
  const std::string game = Dir("endless");
  ASSERT_TRUE(kxw::WriteGamePack(game + "/data.kxp", EndlessGame()));
  // A writable settings file changes nothing here but must be read without harm.
  ASSERT_TRUE(kxw::WriteUserSettings(game, kxw::UserSettingsWords({{4, 0}})));
  kxe2e::Child first = kxe2e::Start(kxe2e::KestrixBin(), {}, game, folder_ + "/first");
  ASSERT_GT(first.pid, 0);

  // The name the first instance holds, as the program derives it.
  ASSERT_EQ(InitPaths(kxe2e::KestrixBin(), game.c_str()), 0);
  const std::string lock = InstanceLockName(EnginePaths.InstanceName);
  ResetEnginePaths();
  bool up = false;
  for (int i = 0; i < 6000 && !up; ++i) {
    up = AskLockHolderToComeForward(lock.c_str()) == 0;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(up);

  kxe2e::RunResult second = RunGame(game);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, "");

  // Both requests reach the first instance, which runs on until it is asked to end.
  const std::string line = "asked this instance to come to the front";
  auto count_lines = [&] {
    const std::string err = kxe2e::ReadText(first.err_path);
    size_t n = 0;
    for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) ++n;
    return n;
  };
  for (int i = 0; i < 3000 && count_lines() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(count_lines(), 2u);
  EXPECT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0);

  // A termination request closes the main window as a close from outside does: every thread ends
  // and the process exits normally.
  ASSERT_EQ(kill(first.pid, SIGTERM), 0);
  const kxe2e::RunResult r = kxe2e::Wait(&first, 60);
  EXPECT_EQ(r.status, 0) << r.err;
  // The same game starts again once the first has ended.
  ASSERT_TRUE(kxw::WriteGamePack(game + "/data.kxp", EndingGame(0)));
  const kxe2e::RunResult again = RunGame(game);
  EXPECT_EQ(again.status, 0) << again.err;
}

}  // namespace
