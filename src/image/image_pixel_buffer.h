// Pixel buffers of loaded images: allocation with the loaders' error reports, and the colour that
// fully transparent pixels get after a load.
#pragma once
#include <cstdint>

struct CgRecord;

// B, G, R, A = 0x80, 0x80, 0x80, 0x00 in memory: grey with alpha 0.
constexpr uint32_t TransparentColor = 0x00808080;

// Resizes `old_buffer` (or allocates when it is null) to width * 4 * (height + 1) + 4 bytes, keeping
// its contents as far as they fit; the new part is undefined. A side over 8192 shows the size notice
// and raises 100010. A failed allocation (the heap's, or growth the script memory budget refuses
// before anything is allocated) raises 104030 with `name`, or 100010 without a name; the old buffer
// is then left untouched and still owned by the caller. Null on failure. Free with FreeCgPixels.
uint8_t* AllocCgPixels(uint8_t* old_buffer, int32_t width, int32_t height, const char* name);

// Gives every pixel whose alpha byte is 0 the value TransparentColor.
void FillTransparentPixels(CgRecord* record);

// Installs `pixels` (from AllocCgPixels) with its size into the record; the record's old buffer has
// already been released or resized into `pixels`.
void SetCgPixels(CgRecord* record, uint8_t* pixels, int32_t width, int32_t height);
