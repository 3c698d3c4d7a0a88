// The libmpv movie backend on files the test writes: a file that is missing or no media fails its open
// at once, real media loads and reports its end once, and nothing reaches stderr.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui_call_queue.h"
#include "platform/movie.h"
#include "platform/mpv/mpv_movie.h"
#include "support/test_folder.h"
#include "support/writer/movie_media_builder.h"
#include "support/writer/pack_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Ends {
  std::vector<std::pair<uint32_t, MovieEnd>> seen;
};

class MpvMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestFolder("kx_mpv_", &folder_, &old_cwd_));
    ResetGuiCallQueue();
    // The test thread stands in for the GUI thread: the player's wake-ups queue their work here.
    MarkGuiThread();
    SetMovieBackend(MpvMovieBackend());
    sink_ = {[](void* ctx, uint32_t id, MovieEnd how) { static_cast<Ends*>(ctx)->seen.push_back({id, how}); }, &ends_};
    SetMovieEndSink(&sink_);
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "");
    SetMovieEndSink(nullptr);
    SetMovieBackend(nullptr);
    ResetGuiCallQueue();
    RemoveTestFolder(folder_, old_cwd_);
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder_ + "/" + name;
    EXPECT_TRUE(kxw::WriteBytesFile(path, bytes));
    return path;
  }

  static MovieOpenSpec Spec(const std::string& path, bool keep_open) {
    MovieOpenSpec spec = {};
    spec.path = path.c_str();
    spec.keep_open = keep_open;
    spec.wait_ms = 5000;
    spec.volume = 0;
    return spec;
  }

  // Serves the GUI work until an end arrives or `limit_ms` pass.
  void WaitForEnd(int limit_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
    while (ends_.seen.empty() && Clock::now() < deadline) {
      ServeGuiCalls();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::string folder_, old_cwd_;
  Ends ends_;
  MovieEndSink sink_{};
};

TEST_F(MpvMovieTest, FilesThatAreNoMovieFailTheirOpenQuickly) {
  const std::string text = Write("notes.y4m", {'h', 'e', 'l', 'l', 'o', '\n'});
  for (const std::string& path : {folder_ + "/missing.y4m", text}) {
    const MovieOpenSpec spec = Spec(path, false);
    const auto start = Clock::now();
    EXPECT_EQ(MovieOpen(&spec), 0u) << path;
    // Long before the open would give up waiting for a load.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << path;
  }
  // A relative path could read as something else: never handed over.
  const std::string relative_path = "notes.y4m";
  const MovieOpenSpec relative = Spec(relative_path, false);
  EXPECT_EQ(MovieOpen(&relative), 0u);
}

TEST_F(MpvMovieTest, SoundAndPictureLoadAndEndOnce) {
  const std::string wav = Write("tone.wav", kxw::BuildMovieWav(8000, 800));
  kxw::Y4mFixture movie;
  movie.frames = 3;
  const std::string y4m = Write("red.y4m", kxw::BuildMovieY4m(movie));
  for (const bool keep_open : {false, true}) {
    for (const std::string& path : {wav, y4m}) {
      ends_.seen.clear();
      const MovieOpenSpec spec = Spec(path, keep_open);
      const uint32_t id = MovieOpen(&spec);
      ASSERT_NE(id, 0u) << path;
      MovieSetVolume(id, 10);
      WaitForEnd(5000);
      ASSERT_EQ(ends_.seen.size(), 1u) << path << " keep_open " << keep_open;
      EXPECT_EQ(ends_.seen[0].first, id);
      EXPECT_EQ(ends_.seen[0].second, MovieEnd::kFinished);
      // No second report, and none after the close.
      for (int i = 0; i < 20; ++i) {
        ServeGuiCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      MovieClose(id);
      ServeGuiCalls();
      EXPECT_EQ(ends_.seen.size(), 1u);
    }
  }
}

TEST_F(MpvMovieTest, AClosedMovieNeverReportsItsEnd) {
  // Long enough to still play when it is closed.
  const std::string wav = Write("tone.wav", kxw::BuildMovieWav(8000, 16000));
  const MovieOpenSpec spec = Spec(wav, false);
  const uint32_t id = MovieOpen(&spec);
  ASSERT_NE(id, 0u);
  MoviePause(id);
  MovieClose(id);
  WaitForEnd(300);
  EXPECT_TRUE(ends_.seen.empty());
  // A later movie gets a new id.
  const uint32_t next = MovieOpen(&spec);
  EXPECT_GT(next, id);
  MovieClose(next);
}

}  // namespace
