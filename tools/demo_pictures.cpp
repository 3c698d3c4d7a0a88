/*
 * Computes the demo's pictures pixel by pixel, row by row from the top left, and encodes them as
 * PNG in memory. The opaque ones share one loop that takes a colour function; the light has its
 * own because it adds an alpha sample to each pixel.
 */
#include "demo_pictures.h"

#include <algorithm>
#include <cmath>

#include "support/writer/image_png_builder.h"

namespace demo {

namespace {

template <class F>
std::vector<uint8_t> RgbPng(int32_t w, int32_t h, F colour) {
  kxw::PngFixture f;
  f.width = static_cast<uint32_t>(w);
  f.height = static_cast<uint32_t>(h);
  f.colour_type = 2;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const Rgb c = colour(x, y);
      f.samples.insert(f.samples.end(), {c.r, c.g, c.b});
    }
  }
  return kxw::BuildPng(f);
}

}  // namespace

std::vector<uint8_t> BackgroundPng() { return RgbPng(kScreenW, kScreenH, BackgroundAt); }

std::vector<uint8_t> PanelPng() { return RgbPng(kPanelW, kPanelH, PanelAt); }

std::vector<uint8_t> BallPng() {
  kxw::PngFixture f;
  f.width = f.height = kBallSize;
  f.colour_type = 6;
  const double r = kBallSize / 2.0;
  for (int32_t y = 0; y < kBallSize; ++y) {
    for (int32_t x = 0; x < kBallSize; ++x) {
      const double d = std::hypot(x + 0.5 - r, y + 0.5 - r) / r;
      // Corner pixels lie beyond the radius, so the clamp keeps their alpha at 0; halfway out, 255
      // * 0.5 * 0.5 rounds to 64.
      const double a = std::clamp(1.0 - d, 0.0, 1.0);
      f.samples.insert(f.samples.end(), {255, 190, 90, static_cast<uint16_t>(std::lround(255 * a * a))});
    }
  }
  return kxw::BuildPng(f);
}

}  // namespace demo
