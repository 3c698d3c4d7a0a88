// The CPU display image that the main window's picture is scaled into at the draw size.
#pragma once
#include <cstddef>
#include <cstdint>

// 4*w*h + 4*w + 4 bytes; null when it could not be made.
struct ScreenBufferRecord {
  uint8_t* pixels;
  size_t size;
};
extern ScreenBufferRecord ScreenBuffer;
