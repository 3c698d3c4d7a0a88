// The kestrix program with GPU drawing chosen, without a display: the headless platform makes no
// OpenGL, so start-up reports that once and falls back to CPU drawing; the game still runs its
// frames and saves.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "e2e/save_entry_payload.h"
#include "e2e/shell_process.h"
#include "script/vars/assign_op.h"
#include "support/writer/command_schema_runtime.h"
#include "support/writer/game_writer.h"
#include "support/writer/pack_writer.h"
#include "support/writer/save_file_writer.h"
#include "support/writer/settings_writer.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
using kxw::Arg;
using kxw::Bytecode;
using kxw::IntArg;
using kxw::StrArg;

constexpr uint16_t kFrames = 1000;

// Counts five frames, saves the count and ends.
kxw::GameSpec CountingGame() {
  kxw::GameSpec g;
  g.config.width = 160;
  g.config.height = 120;
  kxw::VarDecl d;
  d.var = kFrames;
  d.type = 1;
  g.decls = {d};
  kxw::ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Loop(Bytecode().Int(5));
  s.Cmd(cmd::kWait, {IntArg(0, 1)});
  s.Assign(Bytecode().VarRef(kFrames), Bytecode().Int(1), kAssignAdd);
  s.EndLoop();
  s.Cmd(cmd::kSaveDataSave,
        {StrArg(kw::kSaveFile, "frames"), IntArg(kw::kSaveEntry, 1), Arg(kw::kSaveVar, Bytecode().VarRef(kFrames))});
  s.End();
  g.scripts.push_back(s);
  return g;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(GpuFallbackRunTest, HeadlessStartFallsBackOnceAndTheGameRunsAndSaves) {
  char pattern[] = "/tmp/kx_gpu_e2e_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  // The player's data folder beside the game: a game folder holding it would be refused.
  const std::string folder = pattern, game = folder + "/game";
  std::filesystem::create_directories(game);
  setenv("XDG_DATA_HOME", (folder + "/xdg/data").c_str(), 1);
  ASSERT_TRUE(kxw::WriteGamePack(game + "/data.kxp", CountingGame()));
  for (uint32_t word : {0u, 1u}) {  // levels 3 and 2
    SCOPED_TRACE(word);
    ASSERT_TRUE(kxw::WriteUserSettings(game, kxw::UserSettingsWords({{8, word}})));
    std::filesystem::remove(game + "/savech/frames.sd");
    const kxe2e::RunResult r = kxe2e::Run(kxe2e::KestrixBin(), {}, game, game + "/run" + std::to_string(word));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(r.err, "GPU描画が出来ませんでした。CPU描画に移行します。"), 1u) << r.err;
    EXPECT_EQ(Count(r.err, "[DX]オブジェクトを生成できませんでした。"), 1u) << r.err;
    EXPECT_EQ(Count(r.err, "\n"), 2u) << r.err;
    const std::vector<uint8_t> saved = kxw::ReadBytesFromFile(game + "/savech/frames.sd");
    EXPECT_EQ(kxe2e::SaveEntryPayload(saved, 1), kxw::SaveIntPayload({}, {5}));
  }
  unsetenv("XDG_DATA_HOME");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
