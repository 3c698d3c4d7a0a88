// The user settings file: defaults without it, each word's recognised values, short files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/host_path.h"
#include "shell/engine_paths.h"
#include "shell/user_settings.h"
#include "support/odd_files.h"
#include "support/writer/settings_writer.h"

namespace {

struct Expected {
  uint8_t movie = 1, sse = 1, sse2 = 1, workers = 2, search = 1, scaling = 1, shader = 0, gpu = 0, bilinear = 1,
          caption = 0, word10 = 0;
};

void ExpectSettings(const Expected& e) {
  EXPECT_EQ(MovieBackend, e.movie);
  EXPECT_EQ(AllowSse, e.sse);
  EXPECT_EQ(AllowSse2, e.sse2);
  EXPECT_EQ(WorkerMaximum, e.workers);
  EXPECT_EQ(DisplayModeSearch, e.search);
  EXPECT_EQ(ScalingMode, e.scaling);
  EXPECT_EQ(PixelShaderLevel.load(), e.shader);
  EXPECT_EQ(GpuInUse.load(), e.gpu);
  EXPECT_EQ(CpuBilinear.load(), e.bilinear);
  EXPECT_EQ(CaptionDoubleClickSwitch, e.caption);
  EXPECT_EQ(UserSettingsWord10, e.word10);
}

class UserSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUserSettings();
    char pattern[] = "/tmp/kx_settings_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ASSERT_EQ(InitPaths(folder_ + "/kestrix", nullptr), 0);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    ResetEnginePaths();
    ResetUserSettings();
  }
  // The settings after loading a file of `words` (or none).
  void Load(const std::vector<uint32_t>* words) {
    ResetUserSettings();
    std::filesystem::remove(folder_ + "/kxcfg.dat");
    if (words) { ASSERT_TRUE(kxw::WriteUserSettings(folder_, *words)); }
    EXPECT_EQ(LoadUserSettings(), 0);
  }
  std::string folder_;
};

TEST_F(UserSettingsTest, MissingFileKeepsEveryDefault) {
  Load(nullptr);
  ExpectSettings(Expected{});
  EXPECT_EQ(TextureSettings.applied, 0);
}

TEST_F(UserSettingsTest, EachWordSetsItsGlobal) {
  // Every case writes a whole file on top of these words, which spell out the defaults except
  // for drawing: word 8 = 2 is CPU drawing with bilinear scaling at shader level 1.
  const std::vector<std::pair<int, uint32_t>> base = {{0, 1}, {2, 1}, {3, 1}, {4, 1}, {7, 0}, {8, 2}};
  Expected from_base;
  from_base.shader = 1;
  struct Case {
    const char* what;
    std::pair<int, uint32_t> word;
    void (*change)(Expected*);
  };
  const Case cases[] = {
      {"defaults written out", {0, 1}, [](Expected*) {}},
      {"movies through the first back end", {0, 0}, [](Expected* x) { x->movie = 0; }},
      {"unknown movie back end", {0, 2}, [](Expected*) {}},
      {"no SSE", {2, 0}, [](Expected* x) { x->sse = 0; }},
      {"no SSE2", {3, 0}, [](Expected* x) { x->sse2 = 0; }},
      {"one worker", {4, 0}, [](Expected* x) { x->workers = 1; }},
      {"any other value keeps two workers", {4, 5}, [](Expected*) {}},
      {"mode search off", {6, 1}, [](Expected* x) { x->search = 0; }},
      {"unknown search value", {6, 9}, [](Expected*) {}},
      {"cover", {7, 1}, [](Expected* x) { x->scaling = 2; }},
      {"stretch", {7, 2}, [](Expected* x) { x->scaling = 3; }},
      {"unscaled", {7, 3}, [](Expected* x) { x->scaling = 0; }},
      {"unknown scaling", {7, 4}, [](Expected*) {}},
      {"GPU ps_3_0", {8, 0}, [](Expected* x) { x->shader = 3, x->gpu = 1; }},
      {"GPU ps_2_0", {8, 1}, [](Expected* x) { x->shader = 2, x->gpu = 1; }},
      {"CPU without bilinear", {8, 3}, [](Expected* x) { x->shader = 0, x->bilinear = 0; }},
      {"unknown drawing keeps the default", {8, 7}, [](Expected* x) { x->shader = 0; }},
      {"caption double click", {9, 1}, [](Expected* x) { x->caption = 1; }},
      {"word 10", {10, 1}, [](Expected* x) { x->word10 = 1; }},
      {"word 10 out of range", {10, 2}, [](Expected*) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int, uint32_t>> set = base;
    set.push_back(c.word);
    std::vector<uint32_t> words = kxw::UserSettingsWords(set);
    Load(&words);
    Expected want = from_base;
    c.change(&want);
    ExpectSettings(want);
    EXPECT_EQ(TextureSettings.applied, 1);
    EXPECT_EQ(TextureSettings.format_code, 21);
    EXPECT_EQ(TextureSettings.filter_choice, 1);
    EXPECT_EQ(TextureSettings.mip_filter_choice, 0);
  }
}

TEST_F(UserSettingsTest, ShortAndLongFilesReadOnlyWhatIsThere) {
  // Four words: the rest read as 0, so one worker, mode search on, fit scaling and ps_3_0 drawing.
  std::vector<uint32_t> four = {1, 1, 1, 1};
  Load(&four);
  Expected e;
  e.workers = 1;
  e.shader = 3;
  e.gpu = 1;
  ExpectSettings(e);

  // An empty file: every word 0.
  std::vector<uint32_t> none;
  Load(&none);
  Expected zero;
  zero.movie = 0, zero.sse = 0, zero.sse2 = 0, zero.workers = 1, zero.shader = 3, zero.gpu = 1;
  ExpectSettings(zero);

  // Words past the 32nd are never read; a cut word counts as missing.
  std::vector<uint32_t> long_file(40, 1);
  Load(&long_file);
  Expected ones;
  ones.search = 0, ones.scaling = 2, ones.shader = 2, ones.gpu = 1, ones.caption = 1, ones.word10 = 1;
  ExpectSettings(ones);

  ResetUserSettings();
  const uint8_t cut[6] = {0, 0, 0, 0, 0, 0};
  ApplyUserSettings(cut, sizeof cut);
  EXPECT_EQ(MovieBackend, 0);
  EXPECT_EQ(AllowSse, 0);
}

// kxcfg.dat shipped as a link leading out, a FIFO or a device is no settings file: every default
// stays, and nothing waits on it. Each load runs in a child whose guard ends it should it block.
TEST_F(UserSettingsTest, ASettingsFileThatIsNoPlainFileOfTheGameReadsAsMissing) {
  const std::string game = folder_ + "/game";
  ASSERT_TRUE(std::filesystem::create_directory(game));
  ASSERT_EQ(InitPaths(game + "/kestrix", nullptr), 0);
  // Outside the game: settings that would change the movie back end and the drawing.
  ASSERT_TRUE(kxw::WriteUserSettings(folder_, kxw::UserSettingsWords({{0, 0}, {8, 3}})));
  // 0: every default kept; 1: something was read.
  auto load_in_game = [&] {
    SetWriteRoots({game});
    SetReadRoots({});
    ResetUserSettings();
    LoadUserSettings();
    return MovieBackend == 1 && PixelShaderLevel.load() == 0 && CpuBilinear.load() == 1 ? 0 : 1;
  };
  const std::string path = game + "/kxcfg.dat";
  for (const OddFileCase& c : kOddFiles) {
    std::filesystem::remove(path);
    if (!MakeOddFile(c.kind, path, folder_ + "/kxcfg.dat")) {
      EXPECT_EQ(c.kind, OddFile::kDevice) << c.what;  // only a device may need rights the test lacks
      continue;
    }
    EXPECT_EQ(RunGuarded(load_in_game), 0) << c.what;
  }
  // The same file shipped in the game is read.
  std::filesystem::remove(path);
  std::filesystem::copy_file(folder_ + "/kxcfg.dat", path);
  EXPECT_EQ(RunGuarded(load_in_game), 1);
}

}  // namespace
