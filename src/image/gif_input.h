// Reading a GIF file image in memory. The primitives never read past the end: a byte there reads 0,
// a word at the last byte is that byte alone, and a block copy is completed with zeros.
#pragma once
#include <cstddef>
#include <cstdint>

struct GifInput {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

uint8_t GifReadByte(GifInput* in);
uint16_t GifReadWord(GifInput* in);
void GifReadBytes(GifInput* in, uint8_t* out, size_t count);
// Moves the position on by `count` bytes, stopping at the end.
void GifSkipBytes(GifInput* in, size_t count);
