// Media files for the movie tests: plain YUV4MPEG2 movies of one colour or two side by side (no codec
// needed) and PCM WAV files.
#pragma once
#include <cstdint>
#include <vector>

namespace kxw {

struct Y4mFixture {
  int32_t width = 32, height = 24;  // even
  int32_t fps = 30;
  int32_t frames = 9;
  uint8_t y = 76, u = 84, v = 255;  // pure red
  // Above 0 (even): the columns from this one on take the second colour.
  int32_t split_column = 0;
  uint8_t right_y = 29, right_u = 255, right_v = 107;  // pure blue
};
std::vector<uint8_t> BuildMovieY4m(const Y4mFixture& f);

// 16-bit mono PCM of `frames` samples at `rate`, a square wave.
std::vector<uint8_t> BuildMovieWav(uint32_t rate, uint32_t frames);

}  // namespace kxw
