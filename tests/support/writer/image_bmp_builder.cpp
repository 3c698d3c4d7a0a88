/*
 * Builds a BMP image in a zero-filled vector sized in advance, then writes header fields, palette
 * and pixels at fixed positions. Header values are copied from the fixture even where they do not
 * match the data, while the pixel loop packs each value according to the bit depth.
 */
#include "support/writer/image_bmp_builder.h"

#include <algorithm>
#include <cstdlib>

namespace kxw {

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  Put16(out, at, v);
  Put16(out, at + 2, v >> 16);
}

// Rounds a row up to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, so 12 bytes.
size_t Stride(uint16_t bits, size_t width) { return (width * bits + 31) / 32 * 4; }

}  // namespace

std::vector<uint8_t> BuildBmp(const BmpFixture& f) {
  const size_t width = f.width > 0 ? static_cast<size_t>(f.width) : 0;
  const size_t rows = static_cast<size_t>(std::abs(f.height));
  const size_t palette_end = 54 + f.palette.size() * 4;
  const size_t offset = f.data_offset ? f.data_offset : palette_end;
  const size_t stride = Stride(f.bits, width);
  // Taking the larger end keeps room for the header and whole palette even when data_offset points
  // inside them; pixels then overwrite that part.
  std::vector<uint8_t> out(std::max(offset, palette_end) + stride * rows, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<uint32_t>(out.size()));
  Put32(out, 10, static_cast<uint32_t>(offset));
  Put32(out, 14, 40);
  Put32(out, 18, static_cast<uint32_t>(f.width));
  Put32(out, 22, static_cast<uint32_t>(f.height));
  Put16(out, 26, 1);
  Put16(out, 28, f.bits);
  Put32(out, 30, f.compression);
  Put32(out, 46, f.colours_used);
  // The fourth byte of each entry keeps the zero from the initial fill.
  for (size_t i = 0; i < f.palette.size(); ++i) {
    out[54 + i * 4] = static_cast<uint8_t>(f.palette[i]);
    out[54 + i * 4 + 1] = static_cast<uint8_t>(f.palette[i] >> 8);
    out[54 + i * 4 + 2] = static_cast<uint8_t>(f.palette[i] >> 16);
  }
  for (size_t y = 0; y < rows && f.bits; ++y) {
    // With 4 rows and a positive height, top row 0 goes to file row 3.
    const size_t file_row = f.height < 0 ? y : rows - 1 - y;
    uint8_t* row = out.data() + offset + file_row * stride;
    for (size_t x = 0; x < width; ++x) {
      const size_t i = y * width + x;
      // Pixels absent from a short list are written as 0.
      const uint32_t v = i < f.pixels.size() ? f.pixels[i] : 0;
      switch (f.bits) {
        // The leftmost pixel takes the highest bit, so x = 2 shifts by 5. OR-ing relies on the row
        // starting as zeros.
        case 1: row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = static_cast<uint8_t>(v); break;
        case 16: Put16(out, static_cast<size_t>(row - out.data()) + x * 2, v); break;
        case 24:
          row[x * 3] = static_cast<uint8_t>(v);
          row[x * 3 + 1] = static_cast<uint8_t>(v >> 8);
          row[x * 3 + 2] = static_cast<uint8_t>(v >> 16);
          break;
        case 32: Put32(out, static_cast<size_t>(row - out.data()) + x * 4, v); break;
        default: break;
      }
    }
  }
  return out;
}

}  // namespace kxw
