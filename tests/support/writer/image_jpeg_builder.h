// Builds JPEG files for tests through libjpeg: grey, RGB or CMYK samples, baseline or progressive.
#pragma once
#include <cstdint>
#include <vector>

namespace kxw {

struct JpegFixture {
  uint32_t width = 8;
  uint32_t height = 8;
  int components = 3;            // 1 grey, 3 RGB, 4 CMYK
  std::vector<uint8_t> samples;  // width * height * components, rows top-down
  int quality = 95;
  bool progressive = false;
  bool ycck = false;         // CMYK samples stored as YCCK
  bool adobe_marker = true;  // CMYK and YCCK: write the Adobe marker (libjpeg's default)
};

// The file, or an empty vector when libjpeg refuses the fixture.
std::vector<uint8_t> BuildJpeg(const JpegFixture& fixture);

}  // namespace kxw
