// A game plays a writer-made movie through the real media library without a display, waits for its
// end frame by frame and then ends: the wait lasts as long as the movie, and nothing is reported.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "e2e/shell_process.h"
#include "script/vars/assign_op.h"
#include "support/writer/command_schema_media.h"
#include "support/writer/game_writer.h"
#include "support/writer/movie_media_builder.h"
#include "support/writer/pack_writer.h"

namespace {

using kxw::Bytecode;
namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

constexpr uint16_t kPlaying = 1000;
constexpr uint16_t kFrames = 1001;

// Plays intro.y4m and counts the frames until it no longer plays; too few frames jump to a label that
// does not exist, which ends the run with an error.
kxw::GameSpec MovieGame(int32_t frame_thread) {
  kxw::GameSpec g;
  g.config.frame_thread = frame_thread;
  g.error_texts.push_back({108180, "label not found: %s"});
  for (uint16_t id : {kPlaying, kFrames}) {
    kxw::VarDecl d;
    d.var = id;
    d.type = 1;
    g.decls.push_back(d);
  }
  kxw::ScriptWriter s(0, "movie.txt");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kMovie, {kxw::StrArg(kw::kMoviePath, "Intro.y4m"), kxw::IntArg(kw::kMoviePlay, 1)});
  s.Loop(Bytecode().Int(-1));
  s.Cmd(cmd::kMovieGetInfo,
        {kxw::IntArg(kw::kMovieInfoPlaying, 1), kxw::Arg(kw::kMovieInfoResult, Bytecode().VarRef(kPlaying))});
  s.If(Bytecode().Var(kPlaying).Int(0).Eq());
  s.Break();
  s.EndIf();
  s.Cmd(cmd::kWait, {kxw::IntArg(0, 1)});
  s.Assign(Bytecode().VarRef(kFrames), Bytecode().Int(1), kAssignAdd);
  s.EndLoop();
  // 0.3 s is 18 frames at 60 per second; a movie that never played would give none.
  s.If(Bytecode().Var(kFrames).Int(12).Lt());
  s.JumpExpr(Bytecode().Str("TOO_SOON"));
  s.EndIf();
  s.End();
  g.scripts.push_back(s);
  return g;
}

class MovieRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kx_movie_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string folder_;
};

TEST_F(MovieRunTest, TheGameWaitsForTheMovieToEnd) {
  for (int32_t frame_thread : {0, 1}) {
    SCOPED_TRACE(frame_thread);
    const std::string game = folder_ + "/game" + std::to_string(frame_thread);
    std::filesystem::create_directories(game);
    ASSERT_TRUE(kxw::WriteGamePack(game + "/data.kxp", MovieGame(frame_thread)));
    kxw::Y4mFixture movie;  // 9 frames at 30 per second
    ASSERT_TRUE(kxw::WriteBytesFile(game + "/intro.y4m", kxw::BuildMovieY4m(movie)));
    const auto start = std::chrono::steady_clock::now();
    const kxe2e::RunResult r = kxe2e::Run(kxe2e::KestrixBin(), {}, game, game + "/run");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
  }
}

}  // namespace
