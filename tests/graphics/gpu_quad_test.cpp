// The GPU path's quad: placement in the window and in full screen, the tap positions of both shader
// levels, the upload rectangle, and the CPU model of the filtering the GL tests compare against.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/gpu_quad.h"
#include "support/gpu_effect_model.h"

namespace {

struct PlaceCase {
  const char* name;
  QuadView view;
  QuadPlacement want;
};

TEST(GpuQuadTest, PlacementFollowsWindowStateAndFitMode) {
  // A 640x480 game: the texture is 1024x512.
  const PlaceCase cases[] = {
      {"windowed at twice the size", {640, 480, 1024, 512, 1280, 960, 1280, 960, false, 0}, {0, 0, 2048, 1024}},
      {"full screen unscaled", {640, 480, 1024, 512, 640, 480, 1920, 1080, true, 0}, {640, 300, 1024, 512}},
      {"full screen fit width", {640, 480, 1024, 512, 1920, 1440, 1920, 1080, true, 1}, {0, -180, 3072, 1536}},
      {"full screen fit height", {640, 480, 1024, 512, 1440, 1080, 1920, 1080, true, 2}, {240, 0, 2304, 1152}},
      {"full screen stretched", {640, 480, 1024, 512, 1920, 1080, 1920, 1080, true, 3}, {0, 0, 3072, 1152}},
      {"unknown fit mode", {640, 480, 1024, 512, 1920, 1080, 1920, 1080, true, 4}, {0, 0, 0, 0}},
      // A logical side of 0: the texture's own size on that axis in a window; the fit modes divide
      // by it only where their formula has it as a divisor.
      {"no logical width, windowed", {0, 480, 256, 512, 640, 480, 640, 480, false, 0}, {0, 0, 256, 512}},
      {"no logical height, windowed", {640, 0, 1024, 256, 640, 480, 640, 480, false, 0}, {0, 0, 1024, 256}},
      {"no logical width, unscaled", {0, 480, 256, 512, 640, 480, 640, 480, true, 0}, {320, 0, 256, 512}},
      {"no logical width, fit height", {0, 480, 256, 512, 640, 480, 640, 480, true, 2}, {320, 0, 256, 512}},
      {"no logical width, fit width", {0, 480, 256, 512, 640, 480, 640, 480, true, 1}, {0, 0, 0, 0}},
      {"no logical height, fit width", {640, 0, 1024, 256, 640, 480, 640, 480, true, 1}, {0, 240, 1024, 256}},
      {"no logical height, stretched", {640, 0, 1024, 256, 640, 480, 640, 480, true, 3}, {0, 0, 0, 0}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QuadPlacement p = PlaceQuad(c.view);
    EXPECT_DOUBLE_EQ(p.x0, c.want.x0);
    EXPECT_DOUBLE_EQ(p.y0, c.want.y0);
    EXPECT_DOUBLE_EQ(p.width, c.want.width);
    EXPECT_DOUBLE_EQ(p.height, c.want.height);
  }
}

TEST(GpuQuadTest, PictureCoversItsShareOfTheQuad) {
  // The picture is the texture's top-left 640x480: 1280x960 of the 2048x1024 quad, and 1920x1440 when
  // fitted to the width of 1920x1080 (cut at top and bottom), 1440x1080 when fitted to the height.
  const struct {
    uint8_t mode;
    double w, h;
  } cases[] = {{1, 1920, 1440}, {2, 1440, 1080}, {0, 640, 480}};
  for (const auto& c : cases) {
    const QuadPlacement p = PlaceQuad({640, 480, 1024, 512, 0, 0, 1920, 1080, true, c.mode});
    EXPECT_DOUBLE_EQ(640 * p.width / 1024, c.w);
    EXPECT_DOUBLE_EQ(480 * p.height / 512, c.h);
  }
}

TEST(GpuQuadTest, StripSpreadsTheWholeTextureOverTheQuad) {
  QuadVertex q[4];
  BuildQuad(q, {10, 20, 200, 100}, 2, 256, 128);
  const float want[4][4] = {{10, 120, kQuadU0, kQuadU1},
                            {210, 120, kQuadU1, kQuadU1},
                            {10, 20, kQuadU0, kQuadU0},
                            {210, 20, kQuadU1, kQuadU0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(q[i].x, want[i][0]);
    EXPECT_FLOAT_EQ(q[i].y, want[i][1]);
    EXPECT_FLOAT_EQ(q[i].sets[0][0], want[i][2]);
    EXPECT_FLOAT_EQ(q[i].sets[0][1], want[i][3]);
    EXPECT_FLOAT_EQ(q[i].z, 0);
    EXPECT_FLOAT_EQ(q[i].rhw, 1);
    EXPECT_EQ(q[i].colour, 0xFFFFFFFFu);
  }
}

// Corners between pixel centres move to the edges of the pixels the placement covers (x0 <= i <
// x0 + width), the texture positions with them, so that the slope stays that of the placement.
TEST(GpuQuadTest, CornersGoToTheEdgesOfTheCoveredPixels) {
  const struct {
    QuadPlacement place;
    float x0, y0, x1, y1;
  } cases[] = {
      {{879.5, 479.5, 256, 128}, 880, 480, 1136, 608},  // a 161x121 game centred in 1920x1080
      {{-0.5, 2.25, 10.5, 3.5}, 0, 3, 10, 6},
      {{4, 4, 0.5, 1}, 4, 4, 5, 5},     // narrower than a pixel, covering one centre
      {{4.25, 4, 0.5, 1}, 5, 4, 5, 5},  // covering none: nothing to draw
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place.x0);
    QuadVertex q[4];
    BuildQuad(q, c.place, 2, 256, 128);
    EXPECT_FLOAT_EQ(q[2].x, c.x0);
    EXPECT_FLOAT_EQ(q[2].y, c.y0);
    EXPECT_FLOAT_EQ(q[1].x, c.x1);
    EXPECT_FLOAT_EQ(q[1].y, c.y1);
    const auto u_at = [&](double x) {
      return kQuadU0 + (x - c.place.x0) / c.place.width * (double(kQuadU1) - double(kQuadU0));
    };
    const auto v_at = [&](double y) {
      return kQuadU0 + (y - c.place.y0) / c.place.height * (double(kQuadU1) - double(kQuadU0));
    };
    EXPECT_NEAR(q[2].sets[0][0], u_at(c.x0), 1e-6);
    EXPECT_NEAR(q[2].sets[0][1], v_at(c.y0), 1e-6);
    EXPECT_NEAR(q[1].sets[0][0], u_at(c.x1), 1e-6);
    EXPECT_NEAR(q[1].sets[0][1], v_at(c.y1), 1e-6);
  }
}

TEST(GpuQuadTest, TapSetsOfEachLevel) {
  const float u = 0.5f, v = 0.25f, du = 1.0f / 256, dv = 1.0f / 128;
  QuadVertex a;
  FillQuadVertex(&a, 0x11223344u, 1, 2, 0, u, v, 3, 256, 128);
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(a.sets[k][0], u - du);
    EXPECT_FLOAT_EQ(a.sets[k][1], v + float(k - 1) * dv);
    EXPECT_FLOAT_EQ(a.sets[4 + k][0], u);
    EXPECT_FLOAT_EQ(a.sets[4 + k][1], v + float(k - 1) * dv);
  }
  QuadVertex b;
  FillQuadVertex(&b, 0x11223344u, 1, 2, 0, u, v, 2, 256, 128);
  const float want[8][2] = {{u, v}, {u + du, v}, {u, v + dv}, {u + du, v + dv}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
  for (int k = 0; k < 8; ++k) {
    EXPECT_FLOAT_EQ(b.sets[k][0], want[k][0]);
    EXPECT_FLOAT_EQ(b.sets[k][1], want[k][1]);
  }
  QuadVertex c;
  FillQuadVertex(&c, 0x11223344u, 1, 2, 0, u, v, 1, 256, 128);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(c.sets[k][0], 0.0f);
  EXPECT_EQ(c.colour, 0x11223344u);
  EXPECT_FLOAT_EQ(c.rhw, 1);
}

TEST(GpuQuadTest, UploadNeverLeavesLogicalTextureOrRoot) {
  const struct {
    int32_t lw, lh, tw, th, rw, rh;
    UploadSize want;
  } cases[] = {
      {640, 480, 1024, 512, 640, 480, {640, 480}},     // the whole picture
      {640, 480, 1024, 512, 320, 200, {320, 200}},     // a root smaller than the logical size
      {5000, 300, 4096, 512, 5000, 300, {4096, 300}},  // wider than the largest texture
      {640, 480, 1024, 512, 0, 480, {0, 480}},         // an empty root
  };
  for (const auto& c : cases) {
    const UploadSize s = FrameUploadSize(c.lw, c.lh, c.tw, c.th, c.rw, c.rh);
    EXPECT_EQ(s.width, c.want.width);
    EXPECT_EQ(s.height, c.want.height);
  }
  EXPECT_TRUE(FrameUploadSize(640, 480, 1024, 512, 0, 480).Empty());
}

// The model: at a texel's own position both levels give the texel; halfway, level 2 is the plain
// average (the sharpening leaves the middle alone) and level 3 the Keys cubic of the four texels.
TEST(GpuQuadTest, EffectModelAtKnownPositions) {
  const std::vector<uint32_t> tex = {0x000000, 0x0000FF, 0x000000, 0x000000};  // 4x1, blue channel
  const double at1 = 1.0 / 4, half = 1.5 / 4;
  double bgr[3];
  for (uint8_t level : {2, 3}) {
    ModelEffectTexel(level, tex.data(), 4, 1, at1, 0, bgr);
    EXPECT_NEAR(bgr[0], 1.0, 1e-9) << int(level);
  }
  ModelEffectTexel(2, tex.data(), 4, 1, half, 0, bgr);
  EXPECT_NEAR(bgr[0], 0.5, 1e-9);
  ModelEffectTexel(3, tex.data(), 4, 1, half, 0, bgr);
  // Taps 0, 1, 2, 3 at t = 0.5: w1 = 1 - 0.5 + 0.125.
  EXPECT_NEAR(bgr[0], 0.625, 1e-9);
  // A quarter of the way, level 2 steepens the transition: w = (0.25 - 0.5) * 1.25 + 0.5.
  ModelEffectTexel(2, tex.data(), 4, 1, 1.25 / 4, 0, bgr);
  EXPECT_NEAR(bgr[0], 1 - 0.1875, 1e-9);
}

}  // namespace
