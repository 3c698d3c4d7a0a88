// One decoded GIF image as kept in a CG record's frame table: the record's 1024 bytes of values and
// palette (the struct below), followed by the colour indexes of the image's part on the logical
// screen, rows top-down, and 16 spare bytes.
#pragma once
#include <cstddef>
#include <cstdint>

struct GifFrameRecord {
  int32_t left;  // position on the logical screen
  int32_t top;
  int32_t width;  // of the part on the screen (0 for an image wholly off it)
  int32_t height;
  int32_t disposal;     // bits 2..4 of the graphic control flags
  int32_t transparent;  // bit 0 of the graphic control flags
  int32_t delay;        // hundredths of a second
  int32_t transparent_index;
  int32_t loop_count;  // of the looping application extension; 1 when none was read
  uint8_t reserved0[28];
  uint8_t palette[256 * 3];  // red, green, blue as the palette stood for this image
  uint8_t reserved1[192];
};
static_assert(sizeof(GifFrameRecord) == 0x400, "frame record layout");

constexpr size_t kGifFrameIndexOffset = 0x400;
constexpr size_t kGifFrameSpare = 0x10;

inline GifFrameRecord* GifFrameRecordOf(uint8_t* frame) { return reinterpret_cast<GifFrameRecord*>(frame); }
inline uint8_t* GifFrameIndexes(uint8_t* frame) { return frame + kGifFrameIndexOffset; }
