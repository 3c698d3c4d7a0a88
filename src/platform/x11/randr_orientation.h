// The size a RandR mode shows at on a CRTC: a CRTC turned by a quarter (a portrait monitor) shows
// a mode's width as its height.
#pragma once
#include <X11/extensions/randr.h>

#include <cstdint>

struct OrientedSize {
  int32_t width, height;
};

inline OrientedSize ModeSizeOnCrtc(int32_t width, int32_t height, uint16_t rotation) {
  if (rotation & (RR_Rotate_90 | RR_Rotate_270)) return {height, width};
  return {width, height};
}
