// The GL renderer on Mesa's surfaceless EGL: the filtering of both shader levels against the
// double-precision model, the upload at the picture's row length, and the zero-filled texture.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/gl_frame_renderer.h"
#include "platform/fake/fake_gpu_surface.h"
#include "support/gpu_effect_model.h"

namespace {

class GlFrameRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SurfacelessGlAvailable()) GTEST_SKIP() << "no surfaceless EGL with OpenGL 3.3";
    InstallFakeGpuSurface();
    int32_t monitor = 0;
    ASSERT_EQ(GpuSurfaceProbe(&monitor), kGpuSurfaceOk);
    GpuContextFacts facts{};
    ASSERT_EQ(GpuSurfaceOpen(GpuProfile::kCore33, &facts), kGpuSurfaceOk);
  }
  void TearDown() override {
    GlReleaseRenderer(&r_);
    RemoveFakeGpuSurface();
  }

  // Draws with the renderer into a width x height surface and returns what it showed.
  std::vector<uint32_t> Draw(const QuadVertex quad[4], int32_t width, int32_t height) {
    TheFakeGpuSurface.width = width;
    TheFakeGpuSurface.height = height;
    GpuDrawTarget target{};
    EXPECT_TRUE(GpuSurfaceBegin(&target));
    EXPECT_EQ(GlDrawFrame(&r_, target.framebuffer, target.width, target.height, quad), 0);
    GpuSurfaceShow();
    return TheFakeGpuSurface.shown;
  }

  GlFrameRenderer r_;
};

// A 4x4 picture with sharp edges and mid tones, so that both filters overshoot and clamp somewhere.
const std::vector<uint32_t> kPicture = {
    0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF,  //
    0x00000000, 0x00808080, 0x00FF8000, 0x00102030,  //
    0x00FFFFFF, 0x00000000, 0x0040C0FF, 0x00C04000,  //
    0x00123456, 0x00FEDCBA, 0x00000000, 0x00FFFFFF,
};

TEST_F(GlFrameRendererTest, FilteringAtTwiceTheSizeMatchesTheModel) {
  for (uint8_t level : {3, 2}) {
    SCOPED_TRACE(int(level));
    GlReleaseRenderer(&r_);
    ASSERT_EQ(GlCreateQuadArray(&r_, level), 0);
    ASSERT_EQ(GlCreateEffectProgram(&r_, level), 0);
    ASSERT_EQ(GlCreateFrameTexture(&r_, 4, 4), 0);
    ASSERT_EQ(GlUploadFrame(&r_, kPicture.data(), 4, 4, 4), 0);
    // 8x8 in a 10x9 output: the margin right and below stays black.
    const QuadPlacement place{0, 0, 8, 8};
    QuadVertex quad[4];
    BuildQuad(quad, place, level, 4, 4);
    const std::vector<uint32_t> shown = Draw(quad, 10, 9);
    const std::vector<uint32_t> model = ModelEffectFrame(level, kPicture.data(), 4, 4, place, 10, 9);
    EXPECT_LE(MaxChannelDifference(shown, model), 1);
    for (uint32_t p : shown) EXPECT_EQ(p >> 24, 0xFFu);  // opaque everywhere
  }
}

TEST_F(GlFrameRendererTest, OffsetQuadMatchesTheModel) {
  // A quad starting inside the output, one reaching past its top-left, and one with its edges between
  // pixel centres.
  const QuadPlacement places[] = {{3, 2, 12, 12}, {-5, -3, 16, 20}, {2.5, 1.5, 11, 10.5}};
  for (const QuadPlacement& place : places) {
    GlReleaseRenderer(&r_);
    ASSERT_EQ(GlCreateQuadArray(&r_, 3), 0);
    ASSERT_EQ(GlCreateEffectProgram(&r_, 3), 0);
    ASSERT_EQ(GlCreateFrameTexture(&r_, 4, 4), 0);
    ASSERT_EQ(GlUploadFrame(&r_, kPicture.data(), 4, 4, 4), 0);
    QuadVertex quad[4];
    BuildQuad(quad, place, 3, 4, 4);
    const std::vector<uint32_t> model = ModelEffectFrame(3, kPicture.data(), 4, 4, place, 16, 14);
    EXPECT_LE(MaxChannelDifference(Draw(quad, 16, 14), model), 1);
  }
}

// A 161x121 game centred unscaled in 1920x1080 starts at (879.5, 479.5): its first pixels are column
// 880 and row 480, and column 879 and row 479 stay black.
TEST_F(GlFrameRendererTest, HalfPixelEdgesTakeOnlyThePixelsThePlacementCovers) {
  const QuadView view = {161, 121, 256, 128, 161, 121, 1920, 1080, true, 0};
  const QuadPlacement place = PlaceQuad(view);
  ASSERT_DOUBLE_EQ(place.x0, 879.5);
  ASSERT_DOUBLE_EQ(place.y0, 479.5);
  const std::vector<uint32_t> white(161 * 121, 0x00FFFFFF);
  for (uint8_t level : {3, 2}) {
    SCOPED_TRACE(int(level));
    GlReleaseRenderer(&r_);
    ASSERT_EQ(GlCreateQuadArray(&r_, level), 0);
    ASSERT_EQ(GlCreateEffectProgram(&r_, level), 0);
    ASSERT_EQ(GlCreateFrameTexture(&r_, 256, 128), 0);
    ASSERT_EQ(GlUploadFrame(&r_, white.data(), 161, 121, 161), 0);
    QuadVertex quad[4];
    BuildQuad(quad, place, level, 256, 128);
    const std::vector<uint32_t> shown = Draw(quad, 1920, 1080);
    ASSERT_EQ(shown.size(), size_t(1920) * 1080);
    const auto at = [&](int x, int y) { return shown[size_t(y) * 1920 + size_t(x)]; };
    for (int y : {480, 540, 580}) {
      EXPECT_EQ(at(879, y), 0xFF000000u) << y;
      EXPECT_EQ(at(880, y), 0xFFFFFFFFu) << y;
    }
    for (int x : {880, 960, 1020}) {
      EXPECT_EQ(at(x, 479), 0xFF000000u) << x;
      EXPECT_EQ(at(x, 480), 0xFFFFFFFFu) << x;
    }
  }
}

TEST_F(GlFrameRendererTest, UploadTakesTheRowLengthAndLeavesTheRestZero) {
  ASSERT_EQ(GlCreateQuadArray(&r_, 2), 0);
  ASSERT_EQ(GlCreateEffectProgram(&r_, 2), 0);
  ASSERT_EQ(GlCreateFrameTexture(&r_, 4, 4), 0);
  // The left 2x2 of a picture whose rows are 3 pixels apart.
  const std::vector<uint32_t> rows3 = {0x00A00000, 0x0000B000, 0x00FFFFFF, 0x000000C0, 0x00D0D0D0, 0x00FFFFFF};
  ASSERT_EQ(GlUploadFrame(&r_, rows3.data(), 2, 2, 3), 0);
  std::vector<uint32_t> texels(16, 0);
  texels[0] = 0x00A00000;
  texels[1] = 0x0000B000;
  texels[4] = 0x000000C0;
  texels[5] = 0x00D0D0D0;
  const QuadPlacement place{0, 0, 8, 8};
  QuadVertex quad[4];
  BuildQuad(quad, place, 2, 4, 4);
  EXPECT_LE(MaxChannelDifference(Draw(quad, 8, 8), ModelEffectFrame(2, texels.data(), 4, 4, place, 8, 8)), 1);
  // Larger than the texture, or a row length shorter than the width: refused.
  EXPECT_EQ(GlUploadFrame(&r_, rows3.data(), 5, 1, 5), -1);
  EXPECT_EQ(GlUploadFrame(&r_, rows3.data(), 3, 1, 2), -1);
}

TEST_F(GlFrameRendererTest, OnlyLevelsThreeAndTwoHaveAProgram) {
  for (uint8_t level : {0, 1, 4}) EXPECT_EQ(GlCreateEffectProgram(&r_, level), -1);
  EXPECT_EQ(r_.program, 0u);
  // Nothing to draw with: refused, not drawn.
  QuadVertex quad[4];
  BuildQuad(quad, {0, 0, 4, 4}, 2, 4, 4);
  EXPECT_EQ(GlDrawFrame(&r_, 0, 4, 4, quad), -1);
}

}  // namespace
