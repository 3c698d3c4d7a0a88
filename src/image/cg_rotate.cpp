/*
 * Turns an image by walking the target pixels and looking up the source pixel each one comes from,
 * so no holes appear inside the turned image. RotateCg picks the target buffer, has one of the two
 * method wrappers fill it, and then either marks the reused buffer dirty or installs the new one.
 * Source and target must be separate memory, because source pixels are still read after target
 * pixels have been written.
 */
#include "image/cg_rotate.h"

#include <cmath>
#include <cstring>

#include "graphics/cg_record.h"
#include "graphics/dirty_areas.h"
#include "image/cg_transform_buffer.h"

namespace {

constexpr double kPi = 3.1415926535;

int32_t ReducedAngle(int32_t angle) {
  // The remainder keeps the sign of the angle: -90 gives -90 here and becomes 270 below.
  const int32_t a = angle % 360;
  return a < 0 ? a + 360 : a;
}

// Floor (method 11) or truncation (method 12) of a 16.16 position.
template <bool kFloor>
inline int64_t Whole(int64_t v) {
  if constexpr (kFloor) {
    // The shift turns -1 into -1, which is outside the source, while the division below turns it
    // into 0. Method 12 therefore still accepts positions less than one pixel before the left or
    // top edge.
    return v >> 16;
  } else {
    return v / 65536;
  }
}

template <bool kClearOutside>
void Rotate(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t angle) {
  if (!dst || !src || w < 1 || h < 1) return;
  const int32_t a = ReducedAngle(angle);
  const size_t row_bytes = static_cast<size_t>(w) * 4;
  if (a == 0) {
    std::memcpy(dst, src, row_bytes * static_cast<size_t>(h));
    return;
  }
  // A half turn copies the pixels in reverse order. The general path turns about w / 2, so with w
  // = 4 column 0 would map to source column 4, outside the image.
  if (a == 180) {
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* s = src + (static_cast<int64_t>(h - 1 - y) * w + (w - 1)) * 4;
      uint8_t* d = dst + static_cast<int64_t>(y) * w * 4;
      for (int32_t x = 0; x < w; ++x, d += 4, s -= 4) std::memcpy(d, s, 4);
    }
    return;
  }
  const double theta = a * kPi / 180.0;
  const int64_t sn = std::lround(65536.0 * std::sin(theta));
  const int64_t cs = std::lround(65536.0 * std::cos(theta));
  const int64_t cx = w / 2, cy = h / 2;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = dst + static_cast<int64_t>(y) * w * 4;
    // Source position of the row's first pixel in 16.16; each step right then adds only cs and sn.
    // For a 3 x 3 image at 90 degrees, target (0, 0) gives u = 2 and v = 0 in whole pixels.
    int64_t u = cs * (0 - cx) - sn * (y - cy) + 65536 * cx;
    int64_t v = sn * (0 - cx) + cs * (y - cy) + 65536 * cy;
    for (int32_t x = 0; x < w; ++x, d += 4, u += cs, v += sn) {
      const int64_t sx = Whole<kClearOutside>(u), sy = Whole<kClearOutside>(v);
      if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
        std::memcpy(d, src + (sy * w + sx) * 4, 4);
      } else if constexpr (kClearOutside) {
        std::memset(d, 0, 4);
      }
    }
  }
}

}  // namespace

void RotateMethod11(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t angle) {
  Rotate<true>(dst, src, w, h, angle);
}

void RotateMethod12(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t angle) {
  Rotate<false>(dst, src, w, h, angle);
}

int RotateCg(ObjectTreeNode* source, ObjectTreeNode* output, int64_t, int64_t, int64_t, int64_t, int32_t angle,
             int32_t to_output, int32_t method) {
  CgRecord* src = CgRecordOf(source);
  if (!src || !src->pixels) return 0;
  const int32_t w = src->width, h = src->height;
  const CgTransformTarget out = CgTransformTargetOf(source, output, to_output);
  // The output's buffer is written directly only if it does not share the source's pixels and
  // already has the right size.
  const bool reuse = out.record != src && !CgPixelsAlias(src, out.record) && out.record->pixels != nullptr &&
                     out.record->width == w && out.record->height == h;
  uint8_t* dst = reuse ? out.record->pixels : NewCgTransformBuffer(w, h);
  if (!dst) return -1;
  if (method == 11) {
    RotateMethod11(dst, src->pixels, w, h, angle);
  } else if (method == 12) {
    RotateMethod12(dst, src->pixels, w, h, angle);
  }
  // Any other angle can leave uncovered corners, so the result is marked as having alpha.
  out.record->has_alpha = angle % 180 == 0 ? src->has_alpha : 1;
  if (reuse) {
    PropagateCgDirtyRect(out.node);
  } else {
    InstallCgTransformBuffer(out.node, out.record, dst, w, h);
  }
  return 0;
}
