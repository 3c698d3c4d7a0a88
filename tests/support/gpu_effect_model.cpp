/*
 * Computes on the CPU the picture expected from the GPU filters. ModelEffectFrame walks the output
 * pixels, turns each one inside the quad into a texture position and has ModelEffectTexel filter
 * the texture there, through Channel for clamped reads and CubicWeights for the bicubic case. The
 * results are rounded to bytes only at the end, and MaxChannelDifference then measures how far two
 * such frames are apart.
 */
#include "support/gpu_effect_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

double Channel(const uint32_t* texels, int32_t w, int32_t h, int64_t x, int64_t y, int c) {
  x = std::clamp<int64_t>(x, 0, w - 1);
  y = std::clamp<int64_t>(y, 0, h - 1);
  return double((texels[size_t(y) * size_t(w) + size_t(x)] >> (8 * c)) & 0xFF) / 255.0;
}

// Weights for the taps at -1, 0, 1 and 2 add up to 1 for any t. At t = 0.5 they are -0.125, 0.625,
// 0.625 and -0.125; the negative outer ones let a result leave the 0 to 1 range.
void CubicWeights(double t, double w[4]) {
  const double t2 = t * t, t3 = t2 * t;
  w[0] = -t + 2 * t2 - t3;
  w[1] = 1 - 2 * t2 + t3;
  w[2] = t + t2 - t3;
  w[3] = -t2 + t3;
}

}  // namespace

void ModelEffectTexel(uint8_t level, const uint32_t* texels, int32_t w, int32_t h, double u, double v, double bgr[3]) {
  if (level == 3) {
    // Taps from one texel left/above to two right/below of the pixel's texel.
    const double px = (u - 1.0 / w) * w, py = (v - 1.0 / h) * h;
    // With u * w = 10.25, px is 9.25: the taps are texels 9 to 12 and t is 0.25, measured from the
    // left edge of texel 10, not its centre.
    const double bx = std::floor(px), by = std::floor(py);
    double wx[4], wy[4];
    CubicWeights(px - bx, wx);
    CubicWeights(py - by, wy);
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) {
        double row = 0;
        for (int i = 0; i < 4; ++i) row += wx[i] * Channel(texels, w, h, int64_t(bx) + i, int64_t(by) + k, c);
        sum += wy[k] * row;
      }
      bgr[c] = sum;
    }
  } else {
    constexpr double kSharpN = 1.25;
    const double px = u * w, py = v * h;
    const double bx = std::floor(px), by = std::floor(py);
    // The steeper slope leaves a flat zone at both ends: a fraction up to 0.1 gives 0, 0.3 gives
    // 0.25, and from 0.9 on it gives 1.
    const double wx = std::clamp((px - bx - 0.5) * kSharpN + 0.5, 0.0, 1.0);
    const double wy = std::clamp((py - by - 0.5) * kSharpN + 0.5, 0.0, 1.0);
    const int64_t x = int64_t(bx), y = int64_t(by);
    for (int c = 0; c < 3; ++c) {
      const double top = Channel(texels, w, h, x, y, c) * (1 - wx) + Channel(texels, w, h, x + 1, y, c) * wx;
      const double bottom = Channel(texels, w, h, x, y + 1, c) * (1 - wx) + Channel(texels, w, h, x + 1, y + 1, c) * wx;
      bgr[c] = std::clamp(top + (bottom - top) * wy, 0.0, 1.0);
    }
  }
}

std::vector<uint32_t> ModelEffectFrame(uint8_t level, const uint32_t* texels, int32_t tex_width, int32_t tex_height,
                                       const QuadPlacement& place, int32_t out_width, int32_t out_height) {
  std::vector<uint32_t> out(size_t(out_width) * size_t(out_height), 0xFF000000u);
  if (place.Empty()) return out;
  const double u0 = kQuadU0, u1 = kQuadU1;
  for (int32_t y = 0; y < out_height; ++y) {
    if (y < place.y0 || y >= place.y0 + place.height) continue;
    // Positions are taken at whole pixels without a half-pixel offset, so the quad's first row
    // gets exactly u0 and no row reaches u1. Both axes share the same range.
    const double v = u0 + (y - place.y0) / place.height * (u1 - u0);
    for (int32_t x = 0; x < out_width; ++x) {
      if (x < place.x0 || x >= place.x0 + place.width) continue;
      const double u = u0 + (x - place.x0) / place.width * (u1 - u0);
      double bgr[3];
      ModelEffectTexel(level, texels, tex_width, tex_height, u, v, bgr);
      uint32_t pixel = 0xFF000000u;
      // Clamping must come before packing: a bicubic overshoot of 1.02 would round to 260 and
      // spill into the next channel's byte.
      for (int c = 0; c < 3; ++c) pixel |= uint32_t(std::lround(std::clamp(bgr[c], 0.0, 1.0) * 255.0)) << (8 * c);
      out[size_t(y) * size_t(out_width) + size_t(x)] = pixel;
    }
  }
  return out;
}

int MaxChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  // Frames of different sizes give 256, more than any real channel difference, so they can't pass
  // as close.
  int worst = a.size() == b.size() ? 0 : 256;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    for (int c = 0; c < 3; ++c) {
      worst = std::max(worst, std::abs(int((a[i] >> (8 * c)) & 0xFF) - int((b[i] >> (8 * c)) & 0xFF)));
    }
  }
  return worst;
}
