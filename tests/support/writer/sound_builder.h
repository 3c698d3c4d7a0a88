// Sound files for tests and the demo: PCM WAV images (also malformed ones) and Ogg Vorbis tones
// encoded in memory.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kxw {

struct WavSpec {
  uint16_t format_tag = 1;
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  uint16_t block_align = 0;  // 0: channels * bits / 8
  std::vector<uint8_t> data;
  std::string chunk_before_fmt;    // an id: a 4-byte chunk of that id comes before "fmt "
  bool declare_more_data = false;  // the data chunk's size claims more bytes than follow
};

std::vector<uint8_t> WavFile(const WavSpec& spec);

// 16-bit PCM frames of a constant value on every channel (`frames` frames).
std::vector<uint8_t> ConstantPcm16(uint32_t frames, uint16_t channels, int16_t value);
// 16-bit PCM frames whose sample on every channel is its frame number (wrapping at 32768): a ramp
// that shows exactly which frame plays.
std::vector<uint8_t> RampPcm16(uint32_t frames, uint16_t channels);
// A sine tone: `frames` 16-bit frames.
std::vector<uint8_t> SinePcm16(uint32_t frames, uint16_t channels, uint32_t rate, double hz, double amplitude);

// An Ogg Vorbis file of a sine tone; `serial` names its logical stream.
std::vector<uint8_t> OggTone(uint32_t rate, uint16_t channels, double seconds, double hz, double amplitude,
                             int serial = 1);
// An Ogg Vorbis file of mono samples (-1..1).
std::vector<uint8_t> OggFromMono(const std::vector<float>& pcm, uint32_t rate);

}  // namespace kxw
