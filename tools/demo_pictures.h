// The demo game's pictures, generated here and stored in its pack as PNG files.
#pragma once
#include <cstdint>
#include <vector>

namespace demo {

constexpr int32_t kScreenW = 640, kScreenH = 480;
constexpr int32_t kBallSize = 96;
constexpr int32_t kPanelW = 640, kPanelH = 64, kPanelY = kScreenH - kPanelH;

struct Rgb {
  uint8_t r, g, b;
};

// The background: red grows downwards, green to the right, blue stays.
inline Rgb BackgroundAt(int32_t x, int32_t y) {
  return {static_cast<uint8_t>(y * 255 / (kScreenH - 1)), static_cast<uint8_t>(x * 255 / (kScreenW - 1)), 96};
}
// The panel at the bottom: one colour under a lighter two-pixel top line.
inline Rgb PanelAt(int32_t, int32_t y) { return y < 2 ? Rgb{200, 210, 255} : Rgb{30, 40, 110}; }
// The panel's opacity (of 256).
constexpr int32_t kPanelOpacity = 192;

std::vector<uint8_t> BackgroundPng();
std::vector<uint8_t> PanelPng();
// A soft round light whose alpha falls off towards its edge.
std::vector<uint8_t> BallPng();

}  // namespace demo
