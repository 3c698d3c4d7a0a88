/*
 * Assembles a frame-set image in one growing vector: the header and three tables are sized up
 * front, then each frame's scrambled bytes are appended while its table slots are filled in.
 */
#include "support/writer/frame_set_builder.h"

#include "script/data/fixed_values.h"

namespace kxw {

void PutFrameSetU32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value) {
  // A field that would pass the end grows the vector, with zeros filling the gap.
  if (bytes->size() < offset + 4) bytes->resize(offset + 4);
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> BuildFrameSet(const FrameSetFixture& f) {
  const size_t n = f.frames.size();
  std::vector<uint8_t> out(32 + 12 * n, 0);
  const char magic[8] = {'K', 'X', 'F', 'R', 'A', 'M', 'E', 'S'};
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(magic[i]);
  PutFrameSetU32(&out, 8, static_cast<uint32_t>(n));
  PutFrameSetU32(&out, 12, f.alpha_flag);
  PutFrameSetU32(&out, 16, f.value_a);
  PutFrameSetU32(&out, 20, f.value_b);
  PutFrameSetU32(&out, 24, f.value_c);
  for (size_t k = 0; k < n; ++k) {
    const FrameSetFrame& frame = f.frames[k];
    // Read before this frame's bytes are appended, so the current size is its start; with two
    // frames the first offset is 32 + 12 * 2 = 56.
    PutFrameSetU32(&out, 32 + 4 * k, static_cast<uint32_t>(out.size()));
    PutFrameSetU32(&out, 32 + 4 * n + 4 * k, static_cast<uint32_t>(frame.colour.size()));
    PutFrameSetU32(&out, 32 + 8 * n + 4 * k, static_cast<uint32_t>(frame.alpha.size()));
    for (const std::vector<uint8_t>* part : {&frame.colour, &frame.alpha}) {
      for (size_t i = 0; i < part->size(); ++i) {
        // The index restarts at 0 for each part, so colour and alpha can be unscrambled
        // independently.
        out.push_back((*part)[i] ^ FrameSetScrambleByte(static_cast<uint32_t>(i)));
      }
    }
  }
  return out;
}

}  // namespace kxw
