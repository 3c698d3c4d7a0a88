// The kestrix program plays writer-made games with sound through SDL's audio: the disk driver writes
// the real mix to a file the test reads; the dummy driver runs without a sound card.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/shell_process.h"
#include "support/writer/command_schema_sound.h"
#include "support/writer/game_writer.h"
#include "support/writer/pack_writer.h"
#include "support/writer/sound_builder.h"

namespace {

using kxw::Bytecode;
using kxw::GameSpec;
using kxw::ScriptWriter;
namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

// Names the sound inside the script. Later commands use the same path to play it again or delete
// it.
kxw::ArgSpec Path(const char* p) { return kxw::StrArg(kw::kSoundPath, p); }
// The name is given without its ending: "tone" finds tone.wav in the pack.
kxw::ArgSpec File(const char* f) { return kxw::StrArg(kw::kSoundFile, f); }
kxw::ArgSpec K(uint8_t keyword, int64_t v) { return kxw::IntArg(keyword, v); }
// Keyword 1 counts milliseconds, where keyword 0 of the same command counts frames.
void WaitMs(ScriptWriter& s, int64_t ms) { s.Cmd(cmd::kWait, {kxw::IntArg(1, ms)}); }

class SoundRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kx_sound_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  // Children inherit this process's environment, so a disk driver setting left behind would carry
  // over into the next test's run.
  void TearDown() override {
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The game's compiled files and its sound files in one pack.
  bool WriteGame(const ScriptWriter& script, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& sounds) {
    GameSpec game;
    game.config.sound = 1;
    game.scripts.push_back(script);
    // The compiled game files and the sounds have to go into one list, because BuildPack makes the
    // whole pack at once.
    std::vector<kxw::PackEntrySpec> entries;
    for (const kxw::GameFile& f : kxw::GameFiles(game)) entries.push_back({f.first, f.second, true, true, 0});
    for (const auto& [name, bytes] : sounds) {
      // Names ending in .ogg get type 6 and all others type 5. The length check comes first
      // because size() - 4 would wrap round on a shorter name. For "music.ogg", 9 characters long,
      // the comparison starts at 5.
      const uint8_t type = name.size() > 4 && name.compare(name.size() - 4, 4, ".ogg") == 0 ? 6 : 5;
      entries.push_back({name, bytes, false, true, type});
    }
    return kxw::WritePackFile(folder_ + "/game.kxp", kxw::BuildPack(entries));
  }

  kxe2e::RunResult RunGame() { return kxe2e::Run(kxe2e::KestrixBin(), {}, folder_, folder_ + "/run"); }

  std::string folder_;
};

TEST_F(SoundRunTest, AWavToneLoopedTwiceReachesTheDeviceTwiceThenSilence) {
  kxw::WavSpec tone;
  // 22050 frames at 44100 per second last 0.5 s. 8192 / 32768 is exactly 0.25 in a float, which
  // lets the checks below compare for equality.
  tone.data = kxw::ConstantPcm16(22050, 2, 8192);  // 0.5 s at 0.25
  ScriptWriter s(0, "tone.kxs");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kSound, {Path("tone"), File("tone"), K(kw::kSoundLoops, 2), K(kw::kSoundPlay, 1)});
  // Two passes take 1 s, so about 1.5 s of silence follows before the script ends.
  WaitMs(s, 2500);
  s.End();
  ASSERT_TRUE(WriteGame(s, {{"tone.wav", kxw::WavFile(tone)}}));
  const std::string mix = folder_ + "/mix.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", mix.c_str(), 1);
  const kxe2e::RunResult r = RunGame();
  ASSERT_EQ(r.status, 0) << r.err;
  // SDL's disk driver announces itself on stderr; nothing else may be there.
  std::string rest = r.err;
  // Cuts each announcement from its marker through the newline. With the marker at 10 and the
  // newline at 50, 50 + 1 - 10 = 41 characters go.
  for (size_t at; (at = rest.find("CRITICAL:")) != std::string::npos;) rest.erase(at, rest.find('\n', at) + 1 - at);
  EXPECT_EQ(rest, "");

  const std::string bytes = kxe2e::ReadText(mix);
  // The division drops a partial sample at the end of the file, and the copy below takes only
  // whole floats.
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  // More than 2 s of stereo, 176400 samples. This also rules out an empty file before the search.
  ASSERT_GT(out.size(), 2u * 44100 * 2);
  // Starting at the size means "no sound found"; the check after the loop relies on it.
  size_t first = out.size();
  size_t last = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    // Zeros are skipped here, so a gap inside the tone passes this loop and is caught by the
    // second one below.
    if (out[i] == 0.0f) continue;
    first = std::min(first, i);
    last = i;
    ASSERT_EQ(out[i], 0.25f) << "sample " << i;
  }
  ASSERT_LT(first, out.size());
  // Two passes of 0.5 s, less the few milliseconds the start plays muted until the first fade step.
  const double seconds = (last - first + 1) / 2.0 / 44100.0;
  // Samples are interleaved, so 88200 of them are 44100 frames, or 1.0 s. The lower bound allows
  // 50 ms of muted start.
  EXPECT_GT(seconds, 0.95);
  EXPECT_LE(seconds, 1.0);
  // One unbroken stretch, then silence for the rest of the run.
  for (size_t i = first; i <= last; ++i) ASSERT_EQ(out[i], 0.25f) << "sample " << i;
  EXPECT_GT((out.size() - last) / 2.0 / 44100.0, 0.5);
}

TEST_F(SoundRunTest, MusicAndEffectsPlayAndEndCleanly) {
  ScriptWriter s(0, "bgm.kxs");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kSound, {Path("bgm/")});
  s.Cmd(cmd::kSound, {Path("bgm/music"), File("music"), K(kw::kSoundPlay, 1), K(kw::kSoundFade, 300)});
  // The effect lasts 4410 frames, 0.1 s, and is started every 150 ms on the same path, so each
  // start reuses a sound whose data has run out.
  s.Loop(Bytecode().Int(3));
  s.Cmd(cmd::kSound, {Path("fx"), File("fx"), K(kw::kSoundPlay, 1), K(kw::kSoundVolume, 200)});
  WaitMs(s, 150);
  s.EndLoop();
  s.Cmd(cmd::kSoundDelete, {Path("fx")});
  // The music is 1 s long, so it reaches its own end during this wait, with the script still
  // running.
  WaitMs(s, 2000);
  s.End();
  kxw::WavSpec fx;
  fx.data = kxw::SinePcm16(4410, 2, 44100, 880, 0.3);
  ASSERT_TRUE(WriteGame(s, {{"music.ogg", kxw::OggTone(44100, 2, 1.0, 440, 0.3)}, {"fx.wav", kxw::WavFile(fx)}}));
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const kxe2e::RunResult r = RunGame();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(SoundRunTest, ACorruptOggEndsTheRunWithOneBox) {
  ScriptWriter s(0, "bad.kxs");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kSound, {Path("bad"), File("bad"), K(kw::kSoundPlay, 1)});
  WaitMs(s, 5000);
  s.End();
  // The name ends in .ogg, so the entry is typed as Ogg, but the bytes lack the "OggS" mark that
  // opens such a stream.
  ASSERT_TRUE(WriteGame(s, {{"bad.ogg", std::vector<uint8_t>(3000, 0x5A)}}));
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const kxe2e::RunResult r = RunGame();
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.status, -1);  // it ended by itself
  // Comparing the whole output, not searching in it, is what proves a single box: a second message
  // would make the text longer.
  EXPECT_EQ(r.err,
            "DEBUG Message: " + std::string("エラー番号：1030  oggファイルとして正しく認識できませんでした。\n"));
}

}  // namespace
