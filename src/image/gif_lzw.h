// The GIF variant of LZW decompression: variable code widths from the minimum code size + 1 up to
// 12 bits, a 4096-entry string table, clear and end codes, and data in length-prefixed sub-blocks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "image/gif_input.h"

constexpr int32_t kLzwTableSize = 4096;
constexpr uint16_t kLzwNoCode = 4098;  // "none" in the prefix table and as the last code
constexpr int32_t kLzwMaxWidth = 12;

struct GifLzwState {
  GifInput* input;  // the file; its position is at the image's first data sub-block
  int32_t min_code_size;
  int32_t clear_code;
  int32_t end_code;
  int32_t next_free;  // runs two ahead: the entry made after a code goes to next_free - 2
  int32_t code_width;
  int32_t width_limit;    // next_free passing this widens the code by one bit
  int32_t last_code;      // kLzwNoCode after a clear
  int32_t highest_entry;  // highest table entry made since the last clear
  uint32_t bits;
  int32_t bit_count;
  uint8_t block[256];
  int32_t block_pos;
  int32_t block_len;
  uint8_t end_of_data;
  int32_t stack_len;
  uint8_t stack[kLzwTableSize];
  uint8_t suffix[kLzwTableSize];
  uint16_t prefix[kLzwTableSize];
};

// A zero-filled state block; null when memory runs out. Released with GifFree.
GifLzwState* GifAlloc();
void GifFree(GifLzwState* state);

// Prepares the state for one image. The minimum code size must be 1 to 11: smaller sizes leave no
// room for the clear and end codes and larger ones for any table entry. 0, or -1 for another size.
int GifInitLzw(GifLzwState* state, GifInput* input, int32_t min_code_size);

// Decodes the next `count` colour indexes into `out`, continuing where the previous call stopped.
// 0 when the line is complete; -1 after a decoding error (a code that is not in the table, or the
// end code before the line's last index), in which case the rest of the line holds index 0.
int GifDecompressLine(GifLzwState* state, uint8_t* out, int32_t count);
// True when every index still to come is 0: the data has ended and nothing decoded is waiting.
bool GifLzwDrained(const GifLzwState* state);
// The next code of the width in force.
int32_t GifDecompressInput(GifLzwState* state);
// The next data byte of the image's sub-blocks; 0 once the terminating empty sub-block was read.
uint8_t GifBufferedInput(GifLzwState* state);
// Reads past the image's remaining data sub-blocks and the terminator.
void GifSkipSubBlocks(GifLzwState* state);
// Follows prefix links from `code` while it is above the clear code, at most 4096 steps; the code
// reached (a colour index for every code that the table holds).
int32_t LzwFirstChar(const uint16_t* prefix, int32_t code, int32_t clear_code);
