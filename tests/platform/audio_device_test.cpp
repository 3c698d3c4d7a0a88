// The mixer and its buffers, checked on the samples the null device is stepped through.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio_device.h"
#include "platform/fake/fake_audio_device.h"

namespace {

// Plays buffers through a fake output device that moves only when a test steps it, and compares
// the floats that come back with values worked out by hand. The fixture installs the fake, opens
// the device on it and releases the listed buffers at the end. StepFakeAudio(n) returns n stereo
// frames, left sample first, and moves the cursors of the playing buffers, so a second step goes
// on where the first ended. The last test stands outside the fixture because it needs an open that
// fails.
AudioFormat Pcm(uint16_t channels, uint16_t bits, uint32_t rate) {
  // Bytes in one frame: 2 channels of 16 bits give 4, so 44100 Hz makes 176400 bytes a second.
  const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
  return AudioFormat{1, channels, rate, rate * block, block, bits};
}

class AudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeAudioDevice();
    ASSERT_EQ(AudioDeviceOpen(), 0);
  }
  void TearDown() override {
    // Buffers go before the fake device they were created on.
    for (AudioBuffer* b : buffers_) AudioBufferRelease(b);
    RemoveFakeAudioDevice();
  }

  // A buffer of 16-bit frames holding `samples` (interleaved), playing looping.
  AudioBuffer* Playing(const AudioFormat& f, const std::vector<int16_t>& samples) {
    AudioBuffer* b = nullptr;
    // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that returns a
    // value. The size is in bytes, two per sample, so the loop point falls right after the last
    // sample.
    EXPECT_EQ(AudioBufferCreate(&f, static_cast<uint32_t>(samples.size() * 2), &b), 0);
    EXPECT_EQ(AudioBufferWrite(b, 0, samples.data(), static_cast<uint32_t>(samples.size() * 2)), 0);
    EXPECT_EQ(AudioBufferPlay(b, true), 0);
    buffers_.push_back(b);
    return b;
  }

  std::vector<AudioBuffer*> buffers_;
};

TEST_F(AudioDeviceTest, RefusesFormatsTheDeviceCannotPlay) {
  struct Case {
    AudioFormat format;
    uint32_t size;
    int expected;
  };
  AudioFormat odd_block = Pcm(2, 16, 44100);
  // Two 16-bit channels need 4 bytes a frame, so a block of 2 contradicts the other fields.
  odd_block.block_align = 2;
  AudioFormat not_pcm = Pcm(2, 16, 44100);
  not_pcm.format_tag = 3;
  // The rate limits are tried from both sides: 100 passes, 99 and 200001 fail. Size 4002 fails
  // because it is no whole number of 4-byte frames.
  const std::vector<Case> cases = {
      {Pcm(1, 8, 8000), 8000, 0},     {Pcm(2, 16, 44100), 4000, 0},
      {Pcm(3, 16, 44100), 6000, -1},  {Pcm(0, 16, 44100), 4000, -1},
      {Pcm(2, 24, 44100), 6000, -1},  {Pcm(2, 16, 99), 4000, -1},
      {Pcm(2, 16, 200001), 4000, -1}, {Pcm(2, 16, 100), 400, 0},
      {odd_block, 4000, -1},          {not_pcm, 4000, -1},
      {Pcm(2, 16, 44100), 0, -1},     {Pcm(2, 16, 44100), 4002, -1},
  };
  for (const Case& c : cases) {
    AudioBuffer* b = nullptr;
    EXPECT_EQ(AudioBufferCreate(&c.format, c.size, &b), c.expected)
        << c.format.channels << " ch " << c.format.bits_per_sample << " bits " << c.format.samples_per_sec;
    AudioBufferRelease(b);
  }
}

TEST_F(AudioDeviceTest, RatioOneCopiesSamplesExactly) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 64; ++i) {
    // The two channels run in opposite directions, so swapped sides would show.
    ramp.push_back(static_cast<int16_t>(i * 511 - 16000));
    ramp.push_back(static_cast<int16_t>(-i * 300));
  }
  Playing(Pcm(2, 16, 44100), ramp);
  const std::vector<float> out = StepFakeAudio(96);  // wraps once
  for (int i = 0; i < 96; ++i) {
    // Exact comparison works: a 16-bit value divided by a power of two has an exact float.
    ASSERT_EQ(out[2 * i], ramp[2 * (i % 64)] / 32768.0f) << i;
    ASSERT_EQ(out[2 * i + 1], ramp[2 * (i % 64) + 1] / 32768.0f) << i;
  }
}

TEST_F(AudioDeviceTest, VolumeAndPanAreHundredthsOfADecibel) {
  // A constant 0.5 on both sides, so the cursor's place does not matter from case to case.
  AudioBuffer* b = Playing(Pcm(2, 16, 44100), std::vector<int16_t>(64, 16384));
  struct Case {
    int32_t volume;
    int32_t pan;
    double left;
    double right;
  };
  // -1204 is -12.04 dB, and amplitude takes 20 dB per factor of ten, hence the divisor 2000. By
  // that formula -10000 would still leave 0.000005 of the 0.5 signal, more than the tolerance
  // below, so the zeros expected there mean true silence.
  const double g = std::pow(10.0, -1204 / 2000.0);  // 0.25003
  const std::vector<Case> cases = {
      {0, 0, 0.5, 0.5},           {-1204, 0, 0.5 * g, 0.5 * g},  // volume 128 of 256: gain 0.25003
      {-10000, 0, 0, 0},          {-20000, 0, 0, 0},
      {0, -1204, 0.5, 0.5 * g},  // pan 128: only the right side is turned down
      {0, 1204, 0.5 * g, 0.5},    {0, -10000, 0.5, 0},
      {-1204, 10000, 0, 0.5 * g},
  };
  for (const Case& c : cases) {
    AudioBufferSetVolume(b, c.volume);
    AudioBufferSetPan(b, c.pan);
    const std::vector<float> out = StepFakeAudio(4);
    // Samples 6 and 7 are the left and right of the fourth and last frame.
    EXPECT_NEAR(out[6], c.left, 2e-6) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[7], c.right, 2e-6) << c.volume << " " << c.pan;
  }
}

TEST_F(AudioDeviceTest, MonoAndUnsignedEightBit) {
  AudioBuffer* b = nullptr;
  const AudioFormat f = Pcm(1, 8, 44100);
  ASSERT_EQ(AudioBufferCreate(&f, 4, &b), 0);
  buffers_.push_back(b);
  // Unsigned 8-bit samples centre on 0x80: 0xC0 is 64 above it, and 64 / 128 gives 0.5.
  const uint8_t samples[4] = {0x80, 0xC0, 0x40, 0x00};
  ASSERT_EQ(AudioBufferWrite(b, 0, samples, 4), 0);
  ASSERT_EQ(AudioBufferPlay(b, false), 0);
  const std::vector<float> out = StepFakeAudio(6);
  const float expected[6] = {0.0f, 0.5f, -0.5f, -1.0f, 0.0f, 0.0f};  // then stopped: nothing more
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(out[2 * i], expected[i]) << i;
    EXPECT_EQ(out[2 * i + 1], expected[i]) << i;
  }
  EXPECT_EQ(AudioBufferPlaying(b), 0);
}

TEST_F(AudioDeviceTest, NewEightBitBuffersHoldSilence) {
  AudioBuffer* b = nullptr;
  const AudioFormat f = Pcm(2, 8, 22050);
  ASSERT_EQ(AudioBufferCreate(&f, 100, &b), 0);
  buffers_.push_back(b);
  AudioBufferPlay(b, true);
  // Silence here is 0x80; a buffer filled with zero bytes would play as -1.0.
  for (float v : StepFakeAudio(50)) ASSERT_EQ(v, 0.0f);
}

TEST_F(AudioDeviceTest, FrequencyResamplesByLinearInterpolation) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 32; ++i) ramp.push_back(static_cast<int16_t>(i * 1024));
  AudioBuffer* b = Playing(Pcm(1, 16, 44100), ramp);
  ASSERT_EQ(AudioBufferSetFrequency(b, 22050), 0);
  const std::vector<float> out = StepFakeAudio(8);
  // At half the device rate each output frame advances half a source frame, so frame 1 is the mean
  // of 0 and 1024.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[2 * i], (i / 2.0) * 1024 / 32768.0, 1e-6) << i;
  // Half a block at a time: the play cursor stands at whole blocks.
  uint32_t play = 0;
  AudioBufferGetPosition(b, &play, nullptr);
  // Eight output frames used four source frames of 2 bytes each.
  EXPECT_EQ(play, 4u * 2);
  EXPECT_EQ(AudioBufferSetFrequency(b, 99), -1);
  EXPECT_EQ(AudioBufferSetFrequency(b, 200001), -1);
}

TEST_F(AudioDeviceTest, WritesWrapAndStopKeepsTheCursor) {
  std::vector<int16_t> zeros(8, 0);
  AudioBuffer* b = Playing(Pcm(1, 16, 44100), zeros);
  const int16_t tail[4] = {1000, 2000, 3000, 4000};
  // The buffer is 16 bytes: 1000 and 2000 fill bytes 12 to 15, 3000 and 4000 land at 0 to 3.
  ASSERT_EQ(AudioBufferWrite(b, 12, tail, 8), 0);  // two at the end, two from the start
  // An offset equal to the size is already outside, and 18 bytes would not fit even by wrapping.
  EXPECT_EQ(AudioBufferWrite(b, 16, tail, 2), -1);
  EXPECT_EQ(AudioBufferWrite(b, 0, tail, 18), -1);
  const std::vector<float> out = StepFakeAudio(3);
  EXPECT_EQ(out[0], 3000 / 32768.0f);
  EXPECT_EQ(out[2], 4000 / 32768.0f);
  AudioBufferStop(b);
  uint32_t play = 0;
  uint32_t write = 0;
  AudioBufferGetPosition(b, &play, &write);
  // Three mono frames of 2 bytes; the later steps must not move a stopped buffer.
  EXPECT_EQ(play, 6u);
  EXPECT_EQ(write, 6u);
  StepFakeAudio(5);
  AudioBufferGetPosition(b, &play, nullptr);
  EXPECT_EQ(play, 6u);
}

TEST_F(AudioDeviceTest, BuffersMixAndClip) {
  Playing(Pcm(1, 16, 44100), std::vector<int16_t>(8, 24000));
  Playing(Pcm(1, 16, 44100), std::vector<int16_t>(8, 24000));
  const std::vector<float> out = StepFakeAudio(2);
  // 24000 / 32768 is about 0.73, so the sum of 1.46 is held at 1.0.
  EXPECT_EQ(out[0], 1.0f);
}

TEST(AudioDeviceOpenTest, AFailedOpenLeavesNoDevice) {
  InstallFakeAudioDevice();
  TheFakeAudioDevice.open_ok = false;
  EXPECT_EQ(AudioDeviceOpen(), -1);
  TheFakeAudioDevice.open_ok = true;
  EXPECT_EQ(AudioDeviceOpen(), 0);
  EXPECT_EQ(AudioDeviceOpen(), 0);
  // The refused attempt is not counted, and opening again while open succeeds without a second
  // device open.
  EXPECT_EQ(TheFakeAudioDevice.opens, 1);
  RemoveFakeAudioDevice();
  EXPECT_EQ(TheFakeAudioDevice.closes, 1);
}

}  // namespace
