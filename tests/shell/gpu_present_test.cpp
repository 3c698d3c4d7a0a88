// The GPU path through the frame step's presentation on the surfaceless EGL surface: the picture
// filtered as the model says, a movie that owns the screen, pending resets, every failure of making
// the device with its box, the fallback to CPU drawing, and release.
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <string>
#include <vector>

#include "graphics/cg_record.h"
#include "graphics/cpu_present.h"
#include "graphics/gpu_device.h"
#include "graphics/gpu_present.h"
#include "graphics/letterbox.h"
#include "platform/event_pump.h"
#include "platform/fake/fake_display.h"
#include "platform/fake/fake_gpu_surface.h"
#include "platform/fake/fake_notice.h"
#include "platform/fake/fake_window_host.h"
#include "platform/present.h"
#include "platform/text_sjis.h"
#include "script/vm/compiled_files.h"
#include "script/vm/stop_flag.h"
#include "shell/shell_hooks_install.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "shell/window_present.h"
#include "shell/window_records.h"
#include "shell/window_size.h"
#include "sound/movie_state.h"
#include "support/gpu_effect_model.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

constexpr int32_t kTexSide = 256;

class GpuPresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SurfacelessGlAvailable()) GTEST_SKIP() << "no surfaceless EGL with OpenGL 3.3";
    InstallFakeWindowHost();
    InstallFakeDisplay();
    InstallFakeNotices();
    InstallFakeGpuSurface();
    ForgetDeviceCapsCheck();
    StopFlag.store(0);
    EngineConfig.framed = 1;
    EngineConfig.frame_texture_width = EngineConfig.frame_texture_height = kTexSide;
    ResetUserSettings();
    ResetTestCgTree(64, 48);
    ASSERT_EQ(CreateWindowRecords(), 0);
    main_ = MainWindowRecord();
    main_->logical_size.store({64, 48});
    main_->shown = 1;
    InitWindowRecord(main_, "gpu");
    ASSERT_EQ(CreateGameWindow(main_, "test", main_->title), 1);
    WindowRecordTable.slot_state[0].store(1);
    HostWindowShow(0, true);
    PumpEvents();
    main_->root_cg = AddTestCgFolder("W0", 1, 64, 48);
    root_ = CgRecordOf(main_->root_cg);
    // Vertical stripes and a ramp: edges for the filters to overshoot on.
    FillCgPixels(root_, [](int32_t x, int32_t y) {
      return 0xFF000000u | ((x / 4) % 2 ? 0xF0u : 0x10u) << 16 | uint32_t(y * 5) << 8 | uint32_t(x * 4);
    });
    ResetDisplayGeometry();
    DisplayGeometry.desktop_width = 1920;
    DisplayGeometry.desktop_height = 1080;
    DisplayGeometry.output_width = DisplayGeometry.draw_width = 128;
    DisplayGeometry.output_height = DisplayGeometry.draw_height = 96;
    TheFakeGpuSurface.width = 128;
    TheFakeGpuSurface.height = 96;
    AllocScreenBufferForDrawSize();
    InstallShellHooks();
    MovieScreen.graph_playing.store(0);
    DeviceResetPending.store(0);
  }
  void TearDown() override {
    ReleaseD3DObjects();
    SetGpuFrameFactsHook(nullptr);
    MovieScreen.graph_playing.store(0);
    DeviceResetPending.store(0);
    ResetWindowRecords();
    ClearTestCgTree();
    std::free(ScreenBuffer.pixels);
    ScreenBuffer = {};
    EngineConfig.frame_texture_width = EngineConfig.frame_texture_height = 0;
    ResetUserSettings();
    RemoveFakeGpuSurface();
    RemoveFakeNotices();
    RemoveFakeDisplay();
    RemoveFakeWindowHost();
  }

  // GPU drawing at `level`, the device made.
  void StartGpu(uint8_t level) {
    PixelShaderLevel.store(level);
    GpuInUse.store(1);
    ASSERT_EQ(InitDirect3D(), 0);
  }
  void PresentChange() {
    root_->update = {0, 0, 63, 47};
    root_->needs_redraw = 1;
    PresentWindow(main_);
  }
  // The root's picture as a texture, and what the model says the window shows.
  std::vector<uint32_t> Expected(uint8_t level) const {
    std::vector<uint32_t> tex(size_t(kTexSide) * kTexSide, 0);
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) tex[size_t(y) * kTexSide + x] = CgPixel(root_, x, y);
    const QuadPlacement place = PlaceQuad({64, 48, kTexSide, kTexSide, 128, 96, 128, 96, false, 0});
    return ModelEffectFrame(level, tex.data(), kTexSide, kTexSide, place, 128, 96);
  }
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const RecordedNotice& n : TheFakeNotices.Take()) out.push_back(n.text);
    return out;
  }

  WindowRecord* main_ = nullptr;
  CgRecord* root_ = nullptr;
};

TEST_F(GpuPresentTest, FrameIsFilteredAsTheModelSays) {
  for (uint8_t level : {3, 2}) {
    SCOPED_TRACE(int(level));
    StartGpu(level);
    PresentChange();
    EXPECT_EQ(GpuInUse.load(), 1);
    EXPECT_EQ(TheFakeGpuSurface.shows, 1);
    EXPECT_LE(MaxChannelDifference(TheFakeGpuSurface.shown, Expected(level)), 1);
    ReleaseD3DObjects();
    TheFakeGpuSurface.shows = 0;
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(GpuPresentTest, MovieOwningTheScreenUploadsWithoutDrawing) {
  StartGpu(3);
  PresentChange();
  ASSERT_EQ(TheFakeGpuSurface.shows, 1);
  MovieScreen.graph_playing.store(1);
  SetCgPixel(root_, 0, 0, 0xFF123456u);
  PresentChange();
  EXPECT_EQ(TheFakeGpuSurface.shows, 1);
  // The texture holds the new picture all the same (its bytes as they are; sampling swaps red and blue).
  GpuDrawTarget target{};
  ASSERT_TRUE(GpuSurfaceBegin(&target));
  std::vector<uint32_t> texels(size_t(kTexSide) * kTexSide);
  glBindTexture(GL_TEXTURE_2D, GpuDevice.renderer.texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  EXPECT_EQ(texels[0], 0xFF123456u);
  EXPECT_EQ(texels[64], 0u);  // beyond the picture: the zeros the texture was made with
}

// While the root stays the same picture only its changed rows go up to the texture again; a texture
// made anew (after a reset) takes the whole picture whatever changed.
TEST_F(GpuPresentTest, OnlyChangedRowsAreUploadedWhileThePictureStays) {
  StartGpu(2);
  PresentChange();
  auto texel = [](int32_t x, int32_t y) {
    GpuDrawTarget target{};
    EXPECT_TRUE(GpuSurfaceBegin(&target));
    std::vector<uint32_t> texels(size_t(kTexSide) * kTexSide);
    glBindTexture(GL_TEXTURE_2D, GpuDevice.renderer.texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels[size_t(y) * kTexSide + x];
  };
  auto present_rows = [&](int64_t top, int64_t bottom) {
    root_->update = {0, top, 63, bottom};
    root_->needs_redraw = 1;
    PresentWindow(main_);
  };
  const uint32_t before = CgPixel(root_, 5, 30);
  SetCgPixel(root_, 5, 10, 0xFF111111u);
  SetCgPixel(root_, 5, 30, 0xFF222222u);
  present_rows(8, 12);
  EXPECT_EQ(texel(5, 10), 0xFF111111u);
  EXPECT_EQ(texel(5, 30), before) << "a row outside the change";
  present_rows(30, 30);
  EXPECT_EQ(texel(5, 30), 0xFF222222u);
  SetCgPixel(root_, 5, 40, 0xFF333333u);
  DeviceResetPending.store(1);
  present_rows(8, 12);
  EXPECT_EQ(texel(5, 40), 0xFF333333u);
  EXPECT_EQ(TheFakeGpuSurface.shows, 4);
  EXPECT_LE(MaxChannelDifference(TheFakeGpuSurface.shown, Expected(2)), 1);
}

TEST_F(GpuPresentTest, PendingResetMakesTheDeviceAgainAndDraws) {
  StartGpu(2);
  PresentChange();
  DeviceResetPending.store(1);
  PresentChange();
  EXPECT_EQ(DeviceResetPending.load(), 0);
  EXPECT_EQ(TheFakeGpuSurface.opens, 2);
  EXPECT_EQ(TheFakeGpuSurface.closes, 1);
  EXPECT_EQ(TheFakeGpuSurface.shows, 2);
  EXPECT_EQ(GpuInUse.load(), 1);
  EXPECT_LE(MaxChannelDifference(TheFakeGpuSurface.shown, Expected(2)), 1);
  // A full-screen switch asks for it.
  DeviceResetPending.store(0);
  SetFullScreen(true);
  EXPECT_EQ(DeviceResetPending.load(), 1);
}

TEST_F(GpuPresentTest, FailedResetMovesToTheCpuForGood) {
  StartGpu(3);
  TheFakeGpuSurface.refuse_core = TheFakeGpuSurface.refuse_compatibility = true;
  DeviceResetPending.store(1);
  PresentChange();
  EXPECT_EQ(GpuInUse.load(), 0);
  EXPECT_EQ(PixelShaderLevel.load(), 0);
  EXPECT_EQ(CpuBilinear.load(), 1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            Utf8ToCp932("[Direct3Dエラー]頂点処理ソフトウェアエミュレーションに失敗しました。"),
                            Utf8ToCp932("GPU描画が出来ませんでした。CPU描画に移行します。")}));
  // The CPU draws the next change into the window.
  PresentChange();
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PresentSnapshot(0, &px, &w, &h));
  EXPECT_EQ(px[0] & 0xFFFFFF, CgPixel(root_, 0, 0) & 0xFFFFFF);
}

TEST_F(GpuPresentTest, DrawFailureReturnsMinusOneAndTheCpuScalesBilinearly) {
  StartGpu(2);
  CpuBilinear.store(0);
  TheFakeGpuSurface.failing_begins = 1;
  GpuFrame frame = {root_->pixels, 64, 48, false, 128, 96, 128, 96};
  EXPECT_EQ(PresentFrameD3D(frame), -1);
  // Through the presentation: the fallback is made and that frame shows nothing.
  TheFakeGpuSurface.failing_begins = 1;
  PresentChange();
  EXPECT_EQ(GpuInUse.load(), 0);
  EXPECT_EQ(PixelShaderLevel.load(), 0);
  EXPECT_EQ(CpuBilinear.load(), 1);
  EXPECT_EQ(TheFakeGpuSurface.shows, 0);
  EXPECT_TRUE(BoxTexts().empty());
  PresentChange();
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PresentSnapshot(0, &px, &w, &h));
  // Bilinear at twice the size: column 1 lies between source columns 0 and 1.
  EXPECT_NE(px[1] & 0xFF, CgPixel(root_, 0, 0) & 0xFF);
  EXPECT_EQ(px[0] & 0xFFFFFF, CgPixel(root_, 0, 0) & 0xFFFFFF);
}

TEST_F(GpuPresentTest, EachFailureOfMakingTheDeviceShowsItsBox) {
  const std::string check = Utf8ToCp932("環境チェック");
  struct Case {
    const char* name;
    void (*arrange)();
    std::string text;
  };
  const Case cases[] = {
      {"no OpenGL", [] { TheFakeGpuSurface.no_opengl = true; },
       Utf8ToCp932("[DX]オブジェクトを生成できませんでした。")},
      {"no monitor",
       [] {
         TheFakeGpuSurface.no_monitor = true;
         TheFakeGpuSurface.monitor = 1;
       },
       Utf8ToCp932("[DX]現在のディスプレイモードを取得できませんでした。(DispNo.1)")},
      {"no 3.3 context", [] { TheFakeGpuSurface.refuse_core = TheFakeGpuSurface.refuse_compatibility = true; },
       Utf8ToCp932("[Direct3Dエラー]頂点処理ソフトウェアエミュレーションに失敗しました。")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFakeGpuSurface();
    c.arrange();
    PixelShaderLevel.store(3);
    EXPECT_EQ(InitDirect3D(), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.text});
    EXPECT_FALSE(GpuDevice.surface_open);
  }
  // Without 3.3 core, the compatibility profile serves.
  InstallFakeGpuSurface();
  TheFakeGpuSurface.refuse_core = true;
  EXPECT_EQ(InitDirect3D(), 0);
  EXPECT_EQ(TheFakeGpuSurface.last_profile, GpuProfile::kCompatibility33);
  // Levels other than 3 and 2, and a picture wider than the largest texture, make nothing.
  ReleaseD3DObjects();
  const int32_t opens = TheFakeGpuSurface.opens;
  PixelShaderLevel.store(1);
  EXPECT_EQ(InitDirect3D(), 1);
  PixelShaderLevel.store(2);
  main_->logical_size.store({4097, 48});
  EXPECT_EQ(InitDirect3D(), 1);
  EXPECT_EQ(TheFakeGpuSurface.opens, opens);
  EXPECT_TRUE(BoxTexts().empty());
}

// A failed upload (here: the frame texture deleted behind the device's back) shows its box once for
// the device while the frames go on; a device made again reports its own failure again.
TEST_F(GpuPresentTest, FailedUploadShowsItsBoxOncePerDevice) {
  StartGpu(2);
  MovieScreen.graph_playing.store(1);  // the frames upload without drawing
  const std::vector<std::string> box = {Utf8ToCp932("CTG 転送できませんでした。")};
  auto break_texture = [] {
    const GLuint t = GpuDevice.renderer.texture;
    glDeleteTextures(1, &t);
  };
  PresentChange();
  EXPECT_TRUE(BoxTexts().empty());
  break_texture();
  PresentChange();
  PresentChange();
  EXPECT_EQ(BoxTexts(), box);
  EXPECT_EQ(GpuInUse.load(), 1);
  DeviceResetPending.store(1);
  PresentChange();
  EXPECT_TRUE(BoxTexts().empty());
  break_texture();
  PresentChange();
  EXPECT_EQ(BoxTexts(), box);
}

TEST_F(GpuPresentTest, CapabilityCheckRunsOncePerProcess) {
  TheFakeGpuSurface.claimed = {3, 0};
  PixelShaderLevel.store(2);
  EXPECT_EQ(InitDirect3D(), 1);
  const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, Utf8ToCp932("環境チェック"));
  EXPECT_FALSE(GpuDevice.surface_open);  // nothing covers the CPU's picture
  // The next device (a reset) is not checked again.
  EXPECT_EQ(InitDirect3D(), 0);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(GpuPresentTest, ReleasingTwiceIsHarmless) {
  StartGpu(3);
  EXPECT_EQ(ReleaseD3DObjects(), 0);
  EXPECT_EQ(ReleaseD3DObjects(), 0);
  EXPECT_EQ(TheFakeGpuSurface.closes, 1);
  EXPECT_FALSE(GpuDevice.surface_open);
  // Without a device a frame shows nothing and is no failure.
  GpuFrame frame = {root_->pixels, 64, 48, false, 128, 96, 128, 96};
  EXPECT_EQ(PresentFrameD3D(frame), 0);
  EXPECT_EQ(TheFakeGpuSurface.shows, 0);
}

TEST_F(GpuPresentTest, HiddenRootBlacksTheSurfaceOut) {
  StartGpu(2);
  PresentChange();
  root_->visible = 0;
  PresentWindow(main_);
  EXPECT_EQ(TheFakeGpuSurface.shows, 2);
  EXPECT_EQ(MaxChannelDifference(TheFakeGpuSurface.shown, std::vector<uint32_t>(128 * 96, 0xFF000000u)), 0);
}

}  // namespace
