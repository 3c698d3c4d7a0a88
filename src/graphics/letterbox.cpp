/*
 * Computes the picture's offset in the client area, publishes it in LetterboxOffset, and maps
 * client points back to logical ones with an offset the caller passes in.
 */
#include "graphics/letterbox.h"

LetterboxOffsetRecord LetterboxOffset;

namespace {

// The product is formed in 64 bits, as v * logical can exceed 32 bits before the division.
int32_t Scale(int32_t v, int32_t logical, int32_t draw) {
  if (draw == 0) return v;
  return static_cast<int32_t>(static_cast<int64_t>(v) * logical / draw);
}

}  // namespace

LetterboxPoint ComputeLetterbox(bool centred, int32_t output_width, int32_t output_height, int32_t draw_width,
                                int32_t draw_height) {
  if (!centred) return {0, 0};
  // With output 1920 and draw 1440 the offset is 240; a picture larger than the output gives a
  // negative one.
  return {static_cast<int32_t>((int64_t{output_width} - draw_width) / 2),
          static_cast<int32_t>((int64_t{output_height} - draw_height) / 2)};
}

void UpdateLetterboxOffset(bool centred, int32_t output_width, int32_t output_height, int32_t draw_width,
                           int32_t draw_height) {
  const LetterboxPoint p = ComputeLetterbox(centred, output_width, output_height, draw_width, draw_height);
  // Two separate relaxed stores: a reader may pair the new x with the old y.
  LetterboxOffset.x.store(p.x, std::memory_order_relaxed);
  LetterboxOffset.y.store(p.y, std::memory_order_relaxed);
}

LetterboxPoint ClientToLogical(LetterboxPoint client, LetterboxPoint offset, int32_t logical_width,
                               int32_t logical_height, int32_t draw_width, int32_t draw_height) {
  const int32_t x = static_cast<int32_t>(int64_t{client.x} - offset.x);
  const int32_t y = static_cast<int32_t>(int64_t{client.y} - offset.y);
  return {Scale(x, logical_width, draw_width), Scale(y, logical_height, draw_height)};
}

LetterboxPoint LetterboxMargins(LetterboxPoint offset, int32_t logical_width, int32_t logical_height,
                                int32_t draw_width, int32_t draw_height) {
  return {Scale(offset.x, logical_width, draw_width), Scale(offset.y, logical_height, draw_height)};
}
