// Builds GIF files for tests: an LZW encoder with control over clear and end codes, a packer for
// hand-made code streams, and a file builder for screens, palettes, extensions and images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kxw {

struct GifLzwOptions {
  bool clear_first = true;      // a clear code before the first code
  bool clear_when_full = true;  // a clear code once the 4096-entry table is full (else keep on at 12 bits)
  int clear_every = 0;          // > 0: also a clear code after every this many data codes
  bool end_code = true;         // the end code after the last data code
};

// Packs codes least significant bit first, each in its own width.
class GifCodePacker {
 public:
  void Put(uint32_t code, int width);
  std::vector<uint8_t> Finish();  // flushes the last partial byte
 private:
  std::vector<uint8_t> bytes_;
  uint32_t bits_ = 0;
  int count_ = 0;
};

// Compresses colour indexes with the GIF code width rules. `max_width_seen` (optional) receives the
// widest code used.
std::vector<uint8_t> GifLzwEncode(const std::vector<uint8_t>& indexes, int min_code_size,
                                  const GifLzwOptions& options = {}, int* max_width_seen = nullptr);

// `data` cut into sub-blocks of at most `block_size` bytes, with the empty terminator.
std::vector<uint8_t> GifSubBlocks(const std::vector<uint8_t>& data, size_t block_size = 255);

struct GifGraphicControl {
  uint8_t disposal = 0;
  bool transparent = false;
  uint16_t delay = 0;
  uint8_t transparent_index = 0;
};

struct GifImageFixture {
  uint16_t left = 0, top = 0, width = 1, height = 1;
  bool interlaced = false;
  std::vector<uint8_t> local_palette;  // R, G, B triples; 2..256 entries, a power of two
  std::vector<uint8_t> indexes;        // width * height, rows top-down (interlaced on writing)
  int min_code_size = 8;
  GifLzwOptions lzw;
  bool has_control = false;
  GifGraphicControl control;
  std::vector<uint8_t> before;  // raw bytes written before the image (extensions of a test's own)
  // When set, the LZW data as written (minimum code size byte excluded, sub-blocks included).
  bool raw_data = false;
  std::vector<uint8_t> data;
};

struct GifFixture {
  std::string signature = "GIF89a";
  uint16_t width = 1, height = 1;
  std::vector<uint8_t> global_palette;  // R, G, B triples; empty: no global table
  int loop_count = -1;                  // >= 0: a NETSCAPE2.0 looping extension first
  std::vector<GifImageFixture> images;
  std::vector<uint8_t> after;  // raw bytes before the trailer
  bool trailer = true;
};

std::vector<uint8_t> BuildGif(const GifFixture& fixture);

// Raw extension blocks: label, then `blocks` each as one sub-block, then the terminator.
std::vector<uint8_t> GifExtension(uint8_t label, const std::vector<std::vector<uint8_t>>& blocks);

}  // namespace kxw
