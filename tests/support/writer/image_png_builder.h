// Builds PNG files for tests through libpng: any colour type and bit depth, palette, tRNS, gAMA,
// compressed text and interlacing, from plain samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kxw {

struct PngFixture {
  uint32_t width = 1;
  uint32_t height = 1;
  int colour_type = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGB + alpha
  int bit_depth = 8;
  bool interlaced = false;
  // Samples row by row, channels of each pixel in file order (a palette index for type 3), each at
  // most 2^bit_depth - 1.
  std::vector<uint16_t> samples;
  std::vector<uint8_t> palette;     // R, G, B triples (type 3)
  std::vector<uint8_t> trns_alpha;  // type 3: alpha of the first entries
  bool trns_colour = false;         // types 0 and 2: the transparent colour below
  uint16_t trns_grey = 0, trns_red = 0, trns_green = 0, trns_blue = 0;
  double gamma = 0;                           // file gamma of a gAMA chunk; 0 writes none
  std::vector<std::string> compressed_texts;  // each a zTXt chunk before the image data
};

// The file, or an empty vector when libpng refuses the fixture.
std::vector<uint8_t> BuildPng(const PngFixture& fixture);

// Channels per pixel of a colour type.
int PngChannels(int colour_type);

}  // namespace kxw
