/*
 * Hands out the bytes of a memory image in order through one shared position, which the calls
 * advance by what they consumed and do not move past the size.
 */
#include "image/gif_input.h"

#include <cstring>

uint8_t GifReadByte(GifInput* in) {
  if (in->pos >= in->size) return 0;
  return in->data[in->pos++];
}

uint16_t GifReadWord(GifInput* in) {
  const uint16_t low = GifReadByte(in);
  if (in->pos >= in->size) return low;
  return static_cast<uint16_t>(low | (GifReadByte(in) << 8));
}

void GifReadBytes(GifInput* in, uint8_t* out, size_t count) {
  // Comparing first keeps the unsigned subtraction from wrapping.
  const size_t left = in->pos < in->size ? in->size - in->pos : 0;
  const size_t n = count < left ? count : left;
  if (n) std::memcpy(out, in->data + in->pos, n);
  if (count > n) std::memset(out + n, 0, count - n);
  in->pos += n;
}

void GifSkipBytes(GifInput* in, size_t count) {
  const size_t left = in->pos < in->size ? in->size - in->pos : 0;
  in->pos += count < left ? count : left;
}
