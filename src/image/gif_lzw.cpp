/*
 * Turns the variable-width LZW codes of one GIF image into rows of colour indexes. Bytes pass from
 * sub-blocks into a bit buffer, codes are cut from it, and a code's string is unwound through the
 * prefix table onto a stack that is emptied from the top, so a string may run over into the next
 * line. The state must go through GifInitLzw first, then GifDecompressLine row by row, and last
 * GifSkipSubBlocks, which leaves the input behind the image's data.
 */
#include "image/gif_lzw.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kCodeMasks[kLzwMaxWidth + 1] = {0x000, 0x001, 0x003, 0x007, 0x00F, 0x01F, 0x03F,
                                                   0x07F, 0x0FF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
// next_free only needs to stay comparable with the table size; it stops counting here.
constexpr int32_t kNextFreeCeiling = kLzwTableSize + 2;

void ResetTable(GifLzwState* s) {
  for (int32_t i = s->clear_code; i <= s->highest_entry && i < kLzwTableSize; ++i) s->prefix[i] = kLzwNoCode;
  s->highest_entry = 0;
  s->next_free = s->end_code + 1;
  s->code_width = s->min_code_size + 1;
  s->width_limit = 1 << s->code_width;
  s->last_code = kLzwNoCode;
}

// The rest of a line after an error.
int FailLine(GifLzwState* s, uint8_t* out, int32_t done, int32_t count) {
  s->stack_len = 0;
  if (count > done) std::memset(out + done, 0, static_cast<size_t>(count - done));
  return -1;
}

}  // namespace

GifLzwState* GifAlloc() { return static_cast<GifLzwState*>(std::calloc(1, sizeof(GifLzwState))); }

void GifFree(GifLzwState* state) { std::free(state); }

int GifInitLzw(GifLzwState* s, GifInput* input, int32_t min_code_size) {
  if (min_code_size < 1 || min_code_size >= kLzwMaxWidth) return -1;
  std::memset(s, 0, sizeof(*s));
  s->input = input;
  s->min_code_size = min_code_size;
  s->clear_code = 1 << min_code_size;
  s->end_code = s->clear_code + 1;
  // ResetTable clears only up to highest_entry, which is 0 at this point, so the whole table is
  // marked empty here.
  for (int32_t i = 0; i < kLzwTableSize; ++i) s->prefix[i] = kLzwNoCode;
  ResetTable(s);
  return 0;
}

uint8_t GifBufferedInput(GifLzwState* s) {
  if (s->block_pos >= s->block_len) {
    if (s->end_of_data) return 0;
    const uint8_t length = GifReadByte(s->input);
    if (length == 0) {
      // The flag stops later calls from reading on behind the terminator, where the next GIF block
      // begins. A file cut short also ends here, as its missing length byte reads 0.
      s->end_of_data = 1;
      return 0;
    }
    GifReadBytes(s->input, s->block, length);
    s->block_len = length;
    s->block_pos = 0;
  }
  return s->block[s->block_pos++];
}

int32_t GifDecompressInput(GifLzwState* s) {
  while (s->bit_count < s->code_width) {
    s->bits |= static_cast<uint32_t>(GifBufferedInput(s)) << s->bit_count;
    s->bit_count += 8;
  }
  const int32_t code = static_cast<int32_t>(s->bits & kCodeMasks[s->code_width]);
  s->bits >>= s->code_width;
  s->bit_count -= s->code_width;
  if (s->next_free < kNextFreeCeiling) ++s->next_free;
  // The width grows for the next code, not this one. With a minimum size of 2, next_free starts at
  // 6 and the limit at 8; the third code after a reset makes it 9, so the fourth is read with 4
  // bits.
  if (s->next_free > s->width_limit && s->code_width < kLzwMaxWidth) {
    s->width_limit <<= 1;
    ++s->code_width;
  }
  return code;
}

bool GifLzwDrained(const GifLzwState* s) {
  // Leftover bits that are all zero could only give code 0, the same index that a drained line is
  // filled with.
  return s->stack_len == 0 && s->end_of_data && s->block_pos >= s->block_len && s->bits == 0;
}

void GifSkipSubBlocks(GifLzwState* s) {
  // Sub-blocks are buffered whole, so the input already stands at the next length byte and the
  // unread rest can be dropped.
  s->block_pos = s->block_len = 0;
  while (!s->end_of_data) {
    const uint8_t length = GifReadByte(s->input);
    if (length == 0) {
      s->end_of_data = 1;
    } else {
      GifSkipBytes(s->input, length);
    }
  }
}

int32_t LzwFirstChar(const uint16_t* prefix, int32_t code, int32_t clear_code) {
  for (int32_t steps = 0; code > clear_code && code < kLzwTableSize && steps < kLzwTableSize; ++steps) {
    code = prefix[code];
  }
  return code;
}

int GifDecompressLine(GifLzwState* s, uint8_t* out, int32_t count) {
  int32_t i = 0;
  while (s->stack_len > 0 && i < count) out[i++] = s->stack[--s->stack_len];

  while (i < count) {
    // Past the data's end every code reads as 0, a colour index: the rest of the line is index 0.
    if (GifLzwDrained(s)) {
      std::memset(out + i, 0, static_cast<size_t>(count - i));
      return 0;
    }
    const int32_t code = GifDecompressInput(s);
    if (code == s->clear_code) {
      ResetTable(s);
      continue;
    }
    if (code == s->end_code) {
      if (i == count - 1) {  // the line's last index is passed over: it keeps index 0
        out[i] = 0;
        return 0;
      }
      return FailLine(s, out, i, count);
    }

    int32_t new_suffix;
    if (code < s->clear_code) {
      out[i++] = static_cast<uint8_t>(code);
      new_suffix = code;
    } else {
      int32_t walk = code;
      if (s->prefix[code] == kLzwNoCode) {
        // Only the entry about to be made may be used before it exists: the last code's string
        // followed by its own first character.
        if (code != s->next_free - 2 || s->last_code == kLzwNoCode) return FailLine(s, out, i, count);
        const int32_t first = LzwFirstChar(s->prefix, s->last_code, s->clear_code);
        if (first >= s->clear_code) return FailLine(s, out, i, count);
        // This character ends the string, so it is pushed first: the stack gives it back last.
        s->stack[s->stack_len++] = static_cast<uint8_t>(first);
        walk = s->last_code;
      }
      while (walk > s->clear_code) {
        if (walk >= kLzwTableSize || s->stack_len >= kLzwTableSize - 1) return FailLine(s, out, i, count);
        s->stack[s->stack_len++] = s->suffix[walk];
        walk = s->prefix[walk];
      }
      if (walk >= s->clear_code) return FailLine(s, out, i, count);
      s->stack[s->stack_len++] = static_cast<uint8_t>(walk);
      new_suffix = walk;
      while (s->stack_len > 0 && i < count) out[i++] = s->stack[--s->stack_len];
    }

    // This code's first character completes the entry begun by the previous code. With a minimum
    // size of 2, the second code after a reset makes next_free 8 and fills entry 6, the first
    // behind end code 5. At the ceiling, entry equals the table size and nothing more is stored
    // until a clear code.
    const int32_t entry = s->next_free - 2;
    if (s->last_code != kLzwNoCode && entry < kLzwTableSize && entry > s->end_code) {
      s->prefix[entry] = static_cast<uint16_t>(s->last_code);
      s->suffix[entry] = static_cast<uint8_t>(new_suffix);
      if (entry > s->highest_entry) s->highest_entry = entry;
    }
    s->last_code = code;
  }
  return 0;
}
