// Builds BMP files for tests: any bit depth, palette, compression field and data offset, with rows
// laid out and padded as the format wants (bottom-up unless the height is negative).
#pragma once
#include <cstdint>
#include <vector>

namespace kxw {

struct BmpFixture {
  int32_t width = 1;
  int32_t height = 1;  // as written in the header; negative writes the rows top-down
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB entries, written as B, G, R, 0
  // One value per pixel, top row first: a palette index for 1..8 bits, 0xAARRGGBB for 24 and 32.
  std::vector<uint32_t> pixels;
  uint32_t data_offset = 0;  // 0: right after the palette
};

std::vector<uint8_t> BuildBmp(const BmpFixture& fixture);

}  // namespace kxw
