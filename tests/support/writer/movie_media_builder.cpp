/*
 * Generates uncompressed video and audio files byte by byte. The movie is a text header followed
 * by frames of three planes, each filled by the same lambda, and the WAV is a fixed header
 * followed by computed samples.
 */
#include "support/writer/movie_media_builder.h"

#include <algorithm>
#include <string>

namespace kxw {

namespace {

void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutText(std::vector<uint8_t>* out, const std::string& s) { out->insert(out->end(), s.begin(), s.end()); }

}  // namespace

std::vector<uint8_t> BuildMovieY4m(const Y4mFixture& f) {
  std::vector<uint8_t> out;
  PutText(&out, "YUV4MPEG2 W" + std::to_string(f.width) + " H" + std::to_string(f.height) + " F" +
                    std::to_string(f.fps) + ":1 Ip A1:1 C420jpeg\n");
  // Without a split the left colour spans the full width and the right one gets no columns.
  const int32_t split = f.split_column > 0 ? f.split_column : f.width;
  // One plane of `w` x `h`: the left colour up to column `at`, the right one after.
  auto plane = [&](int32_t w, int32_t h, int32_t at, uint8_t left, uint8_t right) {
    for (int32_t row = 0; row < h; ++row) {
      // Clamping keeps the right count from going negative when the split lies beyond the width.
      out.insert(out.end(), static_cast<size_t>(std::min(at, w)), left);
      out.insert(out.end(), static_cast<size_t>(w - std::min(at, w)), right);
    }
  };
  for (int32_t i = 0; i < f.frames; ++i) {
    PutText(&out, "FRAME\n");
    plane(f.width, f.height, split, f.y, f.right_y);
    // Chroma planes are halved both ways: a 32 x 24 frame split at 20 gives 16 x 12 split at 10.
    plane(f.width / 2, f.height / 2, split / 2, f.u, f.right_u);
    plane(f.width / 2, f.height / 2, split / 2, f.v, f.right_v);
  }
  return out;
}

std::vector<uint8_t> BuildMovieWav(uint32_t rate, uint32_t frames) {
  std::vector<uint8_t> out;
  const uint32_t data = frames * 2;
  PutText(&out, "RIFF");
  // Counts everything after this field: 4 + 8 + 16 + 8 header bytes plus the samples, so 100
  // samples give 236.
  Put32(&out, 36 + data);
  PutText(&out, "WAVEfmt ");
  Put32(&out, 16);
  Put16(&out, 1);  // PCM
  Put16(&out, 1);  // mono
  Put32(&out, rate);
  Put32(&out, rate * 2);
  Put16(&out, 2);
  Put16(&out, 16);
  PutText(&out, "data");
  Put32(&out, data);
  // Alternates 50 samples at -8192 with 50 at 8192, a 100-sample period: 441 Hz at a rate of
  // 44100.
  for (uint32_t i = 0; i < frames; ++i) Put16(&out, (i / 50) % 2 ? 0x2000 : 0xE000);
  return out;
}

}  // namespace kxw
