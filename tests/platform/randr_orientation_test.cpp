// A mode's size on a turned CRTC: a portrait monitor (turned by a quarter either way, mirrored or not)
// lists its modes with the sides swapped, so that they match the monitor's own size.
#include <gtest/gtest.h>

#include "platform/x11/randr_orientation.h"

namespace {

TEST(RandrOrientationTest, QuarterTurnsSwapTheSides) {
  const struct {
    uint16_t rotation;
    OrientedSize want;
  } cases[] = {
      {RR_Rotate_0, {1920, 1080}},
      {RR_Rotate_90, {1080, 1920}},
      {RR_Rotate_180, {1920, 1080}},
      {RR_Rotate_270, {1080, 1920}},
      {RR_Rotate_90 | RR_Reflect_X, {1080, 1920}},
      {RR_Rotate_0 | RR_Reflect_Y, {1920, 1080}},
  };
  for (const auto& c : cases) {
    const OrientedSize s = ModeSizeOnCrtc(1920, 1080, c.rotation);
    EXPECT_EQ(s.width, c.want.width) << c.rotation;
    EXPECT_EQ(s.height, c.want.height) << c.rotation;
  }
}

}  // namespace
