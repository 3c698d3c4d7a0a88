// The kestrix program reads the player's KESTRIX_MEMORY_MB once at start: a game whose scripts ask
// for more than it allows ends with 100010; a setting that is not a number of MiB is named on stderr
// and the default (half the machine's memory) holds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "e2e/shell_process.h"
#include "support/writer/game_writer.h"
#include "support/writer/pack_writer.h"

namespace {

using kxw::Bytecode;

// Declares four million integers (32 MB), waits a frame and ends.
kxw::GameSpec DeclaringGame() {
  kxw::GameSpec g;
  kxw::ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(kxw::cmd::kVarDeclareInt, {kxw::Arg(0, kxw::DeclArray(1000, {4000000})), kxw::Arg(1, Bytecode().Int(1))});
  s.Cmd(kxw::cmd::kWait, {kxw::IntArg(0, 1)});
  s.End();
  g.scripts.push_back(s);
  return g;
}

class MemoryBudgetRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kx_memory_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    if (const char* v = std::getenv("KESTRIX_MEMORY_MB")) saved_ = v;
  }
  void TearDown() override {
    if (saved_) {
      setenv("KESTRIX_MEMORY_MB", saved_->c_str(), 1);
    } else {
      unsetenv("KESTRIX_MEMORY_MB");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string folder_;
  std::optional<std::string> saved_;
};

TEST_F(MemoryBudgetRunTest, TheSettingBoundsWhatTheScriptsHold) {
  struct Case {
    const char* setting;  // null: unset
    int status;
    bool refused;  // 100010 on stderr
    bool named;    // the setting is named as not taken
  };
  const Case cases[] = {
      {nullptr, 0, false, false}, {"16", 1, true, false},    {"512", 0, false, false},
      {"0", 0, false, true},      {"sixteen", 0, false, true}, {"16M", 0, false, true},
  };
  const std::string game = folder_ + "/game";
  std::filesystem::create_directories(game);
  ASSERT_TRUE(kxw::WriteGamePack(game + "/data.kxp", DeclaringGame()));
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    if (c.setting) {
      setenv("KESTRIX_MEMORY_MB", c.setting, 1);
    } else {
      unsetenv("KESTRIX_MEMORY_MB");
    }
    const kxe2e::RunResult r = kxe2e::Run(kxe2e::KestrixBin(), {}, game, folder_ + "/" + std::to_string(++run));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.find("100010") != std::string::npos, c.refused) << r.err;
    EXPECT_EQ(r.err.find("KESTRIX_MEMORY_MB") != std::string::npos, c.named) << r.err;
  }
}

}  // namespace
