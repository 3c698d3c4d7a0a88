// Builds frame-set files: the 32-byte header, the offset and size tables, and each frame's colour
// and alpha JPEGs scrambled with the shared scramble function.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kxw {

struct FrameSetFrame {
  std::vector<uint8_t> colour;  // a JPEG file image (stored scrambled)
  std::vector<uint8_t> alpha;   // a greyscale JPEG, or empty for none
};

struct FrameSetFixture {
  uint32_t alpha_flag = 0;
  uint32_t value_a = 0, value_b = 0, value_c = 0;
  std::vector<FrameSetFrame> frames;
};

// The file image; frames are laid out one after the other behind the tables.
std::vector<uint8_t> BuildFrameSet(const FrameSetFixture& fixture);

// Writes a little-endian u32 at `offset` of `bytes` (for damaging a built file).
void PutFrameSetU32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value);

}  // namespace kxw
