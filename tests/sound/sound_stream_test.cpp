// Loading and streaming: the WAV walk's codes, Ogg opening, seeking, the fill of each half with its
// loops, and what the device plays.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/sound_ogg.h"
#include "sound/sound_silent.h"
#include "sound/sound_wav.h"
#include "sound_fixture.h"

namespace {

using kxw::WavSpec;

WavSpec Spec(std::vector<uint8_t> data, uint16_t channels = 2, uint32_t rate = 44100, uint16_t bits = 16) {
  WavSpec s;
  s.channels = channels;
  s.rate = rate;
  s.bits = bits;
  s.data = std::move(data);
  return s;
}

int32_t Parse(const std::vector<uint8_t>& image, WavImageInfo* info) {
  return FindWavChunks(image.data(), static_cast<uint32_t>(image.size()), info);
}

TEST(WavParseTest, EachFaultGivesItsCodeInOrder) {
  const std::vector<uint8_t> good = kxw::WavFile(Spec(kxw::ConstantPcm16(10, 2, 5)));
  auto with = [&](size_t at, const char* bytes) {
    std::vector<uint8_t> v = good;
    std::memcpy(v.data() + at, bytes, 4);
    return v;
  };
  WavSpec junk = Spec(kxw::ConstantPcm16(10, 2, 5));
  junk.chunk_before_fmt = "JUNK";
  WavSpec float_data = Spec(kxw::ConstantPcm16(10, 2, 5));
  float_data.format_tag = 3;
  WavSpec no_channels = Spec(kxw::ConstantPcm16(10, 2, 5));
  no_channels.channels = 0;
  no_channels.block_align = 4;
  WavSpec bad_block = Spec(kxw::ConstantPcm16(10, 2, 5));
  bad_block.block_align = 3;
  WavSpec no_rate = Spec(kxw::ConstantPcm16(10, 2, 5), 2, 0);
  std::vector<uint8_t> no_data = good;
  no_data.resize(36);  // the format chunk only
  std::vector<uint8_t> short_fmt = good;
  short_fmt[16] = 12;  // a 12-byte format chunk: the data chunk header is then read from inside it
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {"good", good, 0},
      {"empty", {}, -10030},
      {"short", {'R', 'I', 'F', 'F'}, -10040},
      {"not riff", with(0, "RIFX"), -10040},
      {"not wave", with(8, "AVI "), -10050},
      {"junk before fmt", kxw::WavFile(junk), -10060},
      {"no data", no_data, -10070},
      {"not pcm", kxw::WavFile(float_data), -10200},
      {"no channels", kxw::WavFile(no_channels), -10090},
      {"block not channels x bits", kxw::WavFile(bad_block), -10090},
      {"no rate", kxw::WavFile(no_rate), -10090},
      {"short fmt", short_fmt, -10070},
  };
  for (const Case& c : cases) {
    WavImageInfo info;
    EXPECT_EQ(Parse(c.image, &info), c.code) << c.name;
  }
}

TEST(WavParseTest, DataStaysInsideTheImageInWholeBlocks) {
  WavSpec s = Spec(kxw::ConstantPcm16(10, 2, 5));
  s.declare_more_data = true;
  std::vector<uint8_t> image = kxw::WavFile(s);
  image.push_back(1);  // a stray byte: not a whole block
  WavImageInfo info;
  ASSERT_EQ(Parse(image, &info), 0);
  EXPECT_EQ(info.data_offset, 44u);
  EXPECT_EQ(info.data_size, 40u);
  // A RIFF size past the image, or a huge one, is walked only within the image.
  image[4] = image[5] = image[6] = image[7] = 0xFF;
  ASSERT_EQ(Parse(image, &info), 0);
  EXPECT_EQ(info.data_size, 40u);
}

TEST(WavParseTest, TheSilentSoundIsTenMilliseconds) {
  std::vector<uint8_t> image(kSilentWavSize);
  WriteSilentWav(image.data());
  WavImageInfo info;
  ASSERT_EQ(Parse(image, &info), 0);
  EXPECT_EQ(info.data_offset, 58u);
  EXPECT_EQ(info.data_size, 1872u);
  EXPECT_EQ(info.format.samples_per_sec, 44100u);
}

// Formats that no buffer can play are refused with the buffer-creation code before anything is sized
// from them: a header announcing billions of samples a second once had the fill write far past its
// staging buffer.
TEST(SoundOpenTest, UnplayableFormatsAreRefusedBeforeTheirBuffersAreSized) {
  WavSpec huge_rate = Spec(std::vector<uint8_t>(100, 0x80), 1, 3489661904u, 8);
  struct Case {
    const char* name;
    int8_t source;
    std::vector<uint8_t> image;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {"wav at 3.5 GHz", kSoundSourceWav, kxw::WavFile(huge_rate), -10560},
      {"wav of 6 channels", kSoundSourceWav, kxw::WavFile(Spec(kxw::ConstantPcm16(10, 6, 5), 6)), -10560},
      {"wav at 50 Hz", kSoundSourceWav, kxw::WavFile(Spec(kxw::ConstantPcm16(10, 2, 5), 2, 50)), -10560},
      {"ogg of 3 channels", kSoundSourceOgg, kxw::OggTone(44100, 3, 0.1, 440, 0.5), -1120},
      {"wav that plays", kSoundSourceWav, kxw::WavFile(Spec(kxw::ConstantPcm16(10, 2, 5))), 0},
  };
  SoundEnabled = 1;
  for (const Case& c : cases) {
    SoundChannel ch{};
    ch.source_type = c.source;
    ch.image_size = static_cast<uint32_t>(c.image.size());
    ch.file_image = static_cast<uint8_t*>(std::malloc(c.image.size()));
    std::memcpy(ch.file_image, c.image.data(), c.image.size());
    EXPECT_EQ(SoundChannelOpen(&ch), c.code) << c.name;
    EXPECT_EQ(ch.staging != nullptr, c.code == 0) << c.name;
    SoundChannelRelease(&ch);
  }
  SoundEnabled = 0;
}

class SoundStreamTest : public SoundTest {};

TEST_F(SoundStreamTest, ShortWavesKeepTheirLength) {
  WriteFile("beep.wav", kxw::WavFile(Spec(kxw::ConstantPcm16(441, 2, 100))));  // 10 ms
  ObjectTreeNode* n = Loaded("S0/beep", "beep.wav", kSoundSourceWav);
  ASSERT_EQ(StateOf(n), kSoundLoaded);
  EXPECT_EQ(Chan(n)->length_ms, 10);
  EXPECT_EQ(Chan(n)->loop_end_ms, 10);
  EXPECT_EQ(Chan(n)->bytes_per_second, 176400u);
  EXPECT_EQ(Chan(n)->buffer_size, 352800u);
}

TEST_F(SoundStreamTest, VolumeFolderAndPanReachTheDevice) {
  WriteFile("c.wav", kxw::WavFile(Spec(kxw::ConstantPcm16(44100, 2, 16384))));
  ObjectTreeNode* folder = MakeNode("S0/fx", true);
  ObjectTreeNode* n = Loaded("S0/fx/c", "c.wav", kSoundSourceWav);
  struct Case {
    int32_t folder_volume;
    int32_t volume;
    int32_t pan;
    double left;
    double right;
  };
  const std::vector<Case> cases = {
      {256, 256, 256, 0.5, 0.5},
      {256, 128, 256, 0.5 * 0.25003, 0.5 * 0.25003},  // -1204
      {128, 256, 256, 0.5 * 0.25003, 0.5 * 0.25003},  // the folder's 128 over the child's 256
      {256, 0, 256, 0, 0},
      {256, 256, 128, 0.5, 0.5 * 0.25003},
      {256, 256, 0, 0.5, 0},
      {256, 256, 512, 0, 0.5},
  };
  Post(n, kSoundReqPlay, 0);
  ASSERT_EQ(StateOf(n), kSoundFading);
  Advance(1);
  Cycle();
  ASSERT_EQ(StateOf(n), kSoundPlaying);
  for (const Case& c : cases) {
    Post(folder, kSoundReqSetVolume, c.folder_volume);
    Post(n, kSoundReqSetVolume, c.volume);
    Post(n, kSoundReqSetPan, c.pan);
    const std::vector<float> out = Mix(2);
    EXPECT_NEAR(out[2], c.left, 2e-5) << c.folder_volume << " " << c.volume << " " << c.pan;
    EXPECT_NEAR(out[3], c.right, 2e-5) << c.folder_volume << " " << c.volume << " " << c.pan;
  }
  // Making the folder inaudible silences the child at once.
  Chan(folder)->audible = 0;
  Post(folder, kSoundReqSetVolume, 256);
  EXPECT_EQ(Mix(2)[2], 0.0f);
}

TEST_F(SoundStreamTest, SpeedChangesTheFrequency) {
  WriteFile("r.wav", kxw::WavFile(Spec(kxw::RampPcm16(44100, 1), 1)));
  ObjectTreeNode* n = Loaded("S0/r", "r.wav", kSoundSourceWav);
  Post(n, kSoundReqPlay, 0);
  Post(n, kSoundReqSetSpeed, 300);  // 47889 Hz
  Mix(1);
  uint32_t play = 0;
  // 44100 output frames advance 47889 source frames.
  Mix(44099);
  AudioBufferGetPosition(Chan(n)->buffer, &play, nullptr);
  EXPECT_NEAR(play / 2.0, 47889.0, 1.0);
  EXPECT_EQ(Chan(n)->speed, 300);
}

TEST_F(SoundStreamTest, ChainedOggIsRefusedWithItsOwnBox) {
  std::vector<uint8_t> chained = kxw::OggTone(22050, 1, 0.2, 440, 0.5, 1);
  const std::vector<uint8_t> second = kxw::OggTone(22050, 1, 0.2, 660, 0.5, 2);
  chained.insert(chained.end(), second.begin(), second.end());
  WriteFile("two.ogg", chained);
  ObjectTreeNode* n = Loaded("S0/two", "two.ogg", kSoundSourceOgg);
  EXPECT_EQ(StateOf(n), kSoundIdle);
  EXPECT_EQ(StopFlag.load(), 1);
  const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "DEBUG Message");
  EXPECT_EQ(seen[0].text, Utf8ToCp932("複数曲連結OGGには対応していません。"));
  // The lock is free again.
  EXPECT_TRUE(SoundCriticalSection.try_lock());
  SoundCriticalSection.unlock();
}

TEST_F(SoundStreamTest, OggPlaysThroughTheMemoryReader) {
  WriteFile("t.ogg", kxw::OggTone(44100, 2, 1.5, 441, 0.5));
  ObjectTreeNode* n = Loaded("S0/t", "t.ogg", kSoundSourceOgg);
  ASSERT_EQ(StateOf(n), kSoundLoaded);
  EXPECT_EQ(Chan(n)->length_ms, 1500);
  EXPECT_EQ(Chan(n)->format.channels, 2);
  EXPECT_EQ(Chan(n)->bytes_per_second, 176400u);
  Post(n, kSoundReqPlay, 0);
  Advance(1);
  Cycle();
  // A 441 Hz tone: a peak near 0.5 within the first period.
  const std::vector<float> out = Mix(100);
  float peak = 0;
  for (size_t i = 0; i < out.size(); i += 2) peak = std::max(peak, std::fabs(out[i]));
  EXPECT_NEAR(peak, 0.5, 0.05);
}

TEST_F(SoundStreamTest, CorruptFilesStopSoundWithOneBox) {
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;  // empty: the file is gone when the sound thread reads it
    int8_t type;
    bool play;  // the fault shows only when decoding
    const char* text;
  };
  // A damaged page in the later part of the stream: the decoder cannot be positioned in it any more.
  std::vector<uint8_t> holed = kxw::OggTone(22050, 1, 6.0, 440, 0.5);
  for (size_t i = holed.size() * 7 / 10; i < holed.size() * 7 / 10 + 8; ++i) holed[i] ^= 0x5A;
  const std::vector<Case> cases = {
      {"junk.ogg", std::vector<uint8_t>(500, 0x41), kSoundSourceOgg, false,
       "1030\n\noggファイルとして正しく認識できませんでした。"},
      {"junk.wav", std::vector<uint8_t>(500, 0x41), kSoundSourceWav, false, "10040\n\nサウンド関係で内部エラー"},
      {"gone.wav", {}, kSoundSourceWav, false, "1020\n\nファイルが開けませんでした。"},
      {"holed.ogg", holed, kSoundSourceOgg, true, "3020\n\noggファイルをシークできませんでした。"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    if (!c.bytes.empty()) WriteFile(c.file, c.bytes);
    ObjectTreeNode* n = Loaded("S0/x", c.file, c.type);
    if (c.play) {
      ASSERT_EQ(StopFlag.load(), 0) << c.file << ": " << Cp932ToUtf8(TheFakeNotices.Take()[0].text);
      Post(n, kSoundReqPlay, 0);
      for (int i = 0; i < 8 && StopFlag.load() == 0; ++i) {
        Mix(44100);
        Advance(1000);
        Cycle();
      }
    }
    const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
    ASSERT_EQ(seen.size(), 1u) << c.file;
    EXPECT_NE(seen[0].text.find(Utf8ToCp932(c.text)), std::string::npos) << c.file << ": " << Cp932ToUtf8(seen[0].text);
    EXPECT_EQ(StopFlag.load(), 1);
  }
}

// A 1000 Hz mono 16-bit sound of 100 frames (100 ms, a ramp): one second of buffer holds ten passes.
class SoundLoopTest : public SoundTest {
 protected:
  ObjectTreeNode* ShortRamp() {
    WriteFile("ramp.wav", kxw::WavFile(Spec(kxw::RampPcm16(100, 1), 1, 1000)));
    return Loaded("S0/ramp", "ramp.wav", kSoundSourceWav);
  }
  // The samples of the staging buffer's first half.
  static std::vector<int16_t> FirstHalf(ObjectTreeNode* n) {
    const SoundChannel* c = Chan(n);
    std::vector<int16_t> v(c->bytes_per_second / 2);
    std::memcpy(v.data(), c->staging, c->bytes_per_second);
    return v;
  }
  static int Passes(const std::vector<int16_t>& v) {
    int passes = 0;
    for (size_t i = 0; i + 99 < v.size(); i += 100) {
      if (v[i] == 0 && v[i + 99] == 99) ++passes;
    }
    return passes;
  }
};

TEST_F(SoundLoopTest, LoopCountsGivePassesThenSilence) {
  struct Case {
    int32_t count;
    int passes;
  };
  for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{0, 10}, Case{2, 2}, Case{-5, 1}}) {
    TearDown();
    SetUp();
    ObjectTreeNode* n = ShortRamp();
    Post(n, kSoundReqSetLoopCount, c.count);
    PostSoundRequest(n, kSoundReqPlay, 0, nullptr);
    RunRequests();
    const std::vector<int16_t> half = FirstHalf(n);
    EXPECT_EQ(Passes(half), c.passes) << c.count;
    for (size_t i = 100 * c.passes; i < half.size(); ++i) ASSERT_EQ(half[i], 0) << c.count << " at " << i;
  }
}

TEST_F(SoundLoopTest, LoopPointsAndLoopsWithoutData) {
  struct Case {
    int32_t loop_start;
    int32_t loop_end;
    std::vector<int16_t> head;  // the first samples
  };
  const std::vector<Case> cases = {
      // Loop 50..80 ms after the first pass to 80 ms.
      {50, 80, {0, 1, 79, 50, 51}},
      // A loop start at or past the loop end restarts from 0.
      {80, 80, {0, 1, 79, 0, 1}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    ObjectTreeNode* n = ShortRamp();
    Post(n, kSoundReqSetLoopStart, c.loop_start);
    Post(n, kSoundReqSetLoopEnd, c.loop_end);
    PostSoundRequest(n, kSoundReqPlay, 0, nullptr);
    RunRequests();
    const std::vector<int16_t> half = FirstHalf(n);
    EXPECT_EQ(half[0], c.head[0]);
    EXPECT_EQ(half[1], c.head[1]);
    EXPECT_EQ(half[79], c.head[2]);
    EXPECT_EQ(half[80], c.head[3]);
    EXPECT_EQ(half[81], c.head[4]);
  }
  // A loop end of 0 or below gives nothing to loop: silence, and the fill ends.
  for (int32_t end : {0, -20}) {
    TearDown();
    SetUp();
    ObjectTreeNode* n = ShortRamp();
    Post(n, kSoundReqSetLoopEnd, end);
    PostSoundRequest(n, kSoundReqPlay, 0, nullptr);
    RunRequests();
    ASSERT_EQ(StateOf(n), kSoundFading) << end;
    for (int16_t v : FirstHalf(n)) ASSERT_EQ(v, 0) << end;
  }
}

TEST_F(SoundLoopTest, StartPositions) {
  // A negative start plays that much silence first.
  ObjectTreeNode* n = ShortRamp();
  Post(n, kSoundReqSetLoopCount, 1);
  Post(n, kSoundReqSetStart, -30);
  PostSoundRequest(n, kSoundReqPlay, 0, nullptr);
  RunRequests();
  std::vector<int16_t> half = FirstHalf(n);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(half[i], 0) << i;
  EXPECT_EQ(half[30], 0);
  EXPECT_EQ(half[31], 1);
  EXPECT_EQ(half[129], 99);
  EXPECT_EQ(Chan(n)->bytes_played, -60);

  // A start at or past the length plays from the length - 10 ms.
  TearDown();
  SetUp();
  n = ShortRamp();
  {
    std::lock_guard<std::mutex> g(SoundCriticalSection);
    ASSERT_EQ(SoundSeekStart(Chan(n), 500), 0);
  }
  EXPECT_EQ(Chan(n)->decoder_position, 180);  // 90 ms
  EXPECT_EQ(Chan(n)->stream_position, 180);
}

TEST_F(SoundStreamTest, TheWriteCursorAtTheHalfFillsNothing) {
  WriteFile("long.wav", kxw::WavFile(Spec(kxw::RampPcm16(44100 * 3, 1), 1)));
  ObjectTreeNode* n = Loaded("S0/long", "long.wav", kSoundSourceWav);
  Post(n, kSoundReqPlay, 0);
  Advance(1);
  Cycle();  // the fade reaches full volume
  SoundChannel* c = Chan(n);
  // The first cycle saw the cursor in the first half and filled the second.
  ASSERT_EQ(c->half_flag, 2);
  Mix(44100);  // exactly at the half
  Cycle();
  EXPECT_EQ(c->half_flag, 2);
  Mix(1);
  Cycle();
  EXPECT_EQ(c->half_flag, 1);
  // The first half now holds the third second.
  const std::vector<float> out = Mix(44100);
  EXPECT_EQ(out[2 * 44098], ((44100 + 44099) % 32768) / 32768.0f);
  EXPECT_EQ(out[2 * 44099], ((88200) % 32768) / 32768.0f);
}

}  // namespace

namespace {

// One-pass decoding of a whole image, through the engine's own memory reader.
std::vector<uint8_t> DecodeOnePass(const std::vector<uint8_t>& image, size_t bytes) {
  SoundChannel r{};
  r.file_image = const_cast<uint8_t*>(image.data());
  r.image_size = static_cast<uint32_t>(image.size());
  OggVorbis_File vf;
  std::vector<uint8_t> out(bytes);
  if (OggOpenDecoder(&r, &vf) < 0) return {};
  size_t at = 0;
  while (at < bytes) {
    const int32_t n = OggReadPiece(&vf, out.data() + at, static_cast<int32_t>(std::min<size_t>(4096, bytes - at)));
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  ov_clear(&vf);
  out.resize(at);
  return out;
}

TEST(OggFillTest, AKeptDecoderGivesTheOnePassDecodingAndWhatAFreshDecoderGivesAfterASeek) {
  const uint8_t enabled = SoundEnabled;
  SoundEnabled = 1;
  const std::vector<uint8_t> image = kxw::OggTone(22050, 2, 4.5, 441, 0.5);
  SoundChannel c{};
  c.source_type = kSoundSourceOgg;
  c.image_size = static_cast<uint32_t>(image.size());
  c.file_image = static_cast<uint8_t*>(std::malloc(image.size()));
  std::memcpy(c.file_image, image.data(), image.size());
  ASSERT_EQ(SoundChannelOpen(&c), 0);
  const size_t second = c.bytes_per_second;
  const std::vector<uint8_t> whole = DecodeOnePass(image, 4 * second);
  ASSERT_EQ(whole.size(), 4 * second);

  // Three fills from the start, then a seek to 2 s and one more fill.
  ASSERT_EQ(SoundSeekStart(&c, 0), 0);
  for (size_t s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    ASSERT_EQ(SoundFillHalf(&c), 0);
    EXPECT_EQ(std::memcmp(c.staging, whole.data() + s * second, second), 0);
  }
  // Across a seek, the kept decoder gives what a decoder opened afresh for every fill gives.
  SoundChannel afresh{};
  afresh.source_type = kSoundSourceOgg;
  afresh.image_size = c.image_size;
  afresh.file_image = static_cast<uint8_t*>(std::malloc(image.size()));
  std::memcpy(afresh.file_image, image.data(), image.size());
  ASSERT_EQ(SoundChannelOpen(&afresh), 0);
  ASSERT_EQ(SoundSeekStart(&afresh, 0), 0);
  for (int s = 0; s < 3; ++s) {
    OggDropDecoder(&afresh);
    ASSERT_EQ(SoundFillHalf(&afresh), 0);
  }
  for (SoundChannel* ch : {&c, &afresh}) ASSERT_EQ(SoundSeekStart(ch, 2000), 0);
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    OggDropDecoder(&afresh);
    ASSERT_EQ(SoundFillHalf(&c), 0);
    ASSERT_EQ(SoundFillHalf(&afresh), 0);
    EXPECT_EQ(std::memcmp(c.staging, afresh.staging, second), 0);
  }
  SoundChannelRelease(&afresh);
  SoundChannelRelease(&c);
  SoundEnabled = enabled;
}

}  // namespace
