// The GPU path on an X display (run under Xvfb, where Mesa gives OpenGL): a 64x48 striped picture
// shown at 128x96 through levels 3 and 2 reaches the window as the CPU model of the filtering says,
// read back from the surface and from the X server; and the program started with GPU drawing runs
// without falling back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/shell_process.h"
#include "graphics/cg_record.h"
#include "graphics/cpu_present.h"
#include "graphics/gpu_device.h"
#include "graphics/gpu_present.h"
#include "gui/gui_test_events.h"
#include "platform/gpu_surface.h"
#include "platform/gui_pump.h"
#include "platform/qt/qt_game_window.h"
#include "platform/window_host.h"
#include "script/vm/compiled_files.h"
#include "script/vm/stop_flag.h"
#include "shell/shell_hooks_install.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "shell/window_present.h"
#include "shell/window_records.h"
#include "support/gpu_effect_model.h"
#include "support/writer/cg_tree_fixture.h"
#include "support/writer/command_schema_runtime.h"
#include "support/writer/game_writer.h"
#include "support/writer/pack_writer.h"
#include "support/writer/settings_writer.h"

namespace {

using gui_test::PumpUntil;

// Square texture side shared by the engine's configuration and the CPU model. The 64x48 picture
// fills only a corner of it, so both sides must use the same value or the quads would differ.
constexpr int32_t kTexSide = 256;

// Builds the main window, its picture and the display geometry by hand for each test, while the
// GUI itself is started once for the whole suite.
class GpuWindowGuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ASSERT_TRUE(GuiStart("gpu_window_gui_test"));
    ASSERT_FALSE(GuiHeadless());
  }

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP();
    StopFlag.store(0);
    EngineConfig.framed = 1;
    EngineConfig.frame_texture_width = EngineConfig.frame_texture_height = kTexSide;
    ResetUserSettings();
    ResetTestCgTree(64, 48);
    ASSERT_EQ(CreateWindowRecords(), 0);
    main_ = MainWindowRecord();
    // The picture stays 64x48 while the host window is resized to 128x96 below, which gives the
    // scale of two under test.
    main_->logical_size.store({64, 48});
    main_->shown = 1;
    InitWindowRecord(main_, "gpu");
    ASSERT_EQ(CreateGameWindow(main_, "gpu", main_->title), 1);
    WindowRecordTable.slot_state[0].store(1);
    HostWindowResize(0, 128, 96);
    HostWindowShow(0, true);
    // Showing and resizing take effect asynchronously on X, so wait for the final client size
    // before anything is drawn or captured.
    ASSERT_TRUE(PumpUntil([] {
      GameWindow* w = QtWindowSlots[0].widget;
      return w && w->isVisible() && w->ClientSize() == QSize(128, 96);
    }));
    main_->root_cg = AddTestCgFolder("W0", 1, 64, 48);
    root_ = CgRecordOf(main_->root_cg);
    // Stripes two pixels wide in red and blue over a green ramp.
    FillCgPixels(root_, [](int32_t x, int32_t y) {
      // Worked example: at x=2, y=10, x/2 is odd, so red is E0 and blue 30, and green is 50,
      // giving FFE03230. The last row's green is 47*5=235, which still fits its byte.
      return 0xFF000000u | ((x / 2) % 2 ? 0xE0u : 0x20u) << 16 | uint32_t(y * 5) << 8 | ((x / 2) % 2 ? 0x30u : 0xD0u);
    });
    ResetDisplayGeometry();
    DisplayGeometry.desktop_width = 1920;
    DisplayGeometry.desktop_height = 1080;
    DisplayGeometry.output_width = DisplayGeometry.draw_width = 128;
    DisplayGeometry.output_height = DisplayGeometry.draw_height = 96;
    AllocScreenBufferForDrawSize();
    InstallShellHooks();
  }

  void TearDown() override {
    // GoogleTest calls TearDown even after SetUp has skipped, when there is nothing to take down.
    if (!std::getenv("DISPLAY")) return;
    // Also covers a failed ASSERT in the test body, which returns before the release at the end of
    // its loop.
    ReleaseD3DObjects();
    SetGpuFrameFactsHook(nullptr);
    ResetWindowRecords();
    HostWindowDestroy(0);
    GuiPumpOnce();
    ClearTestCgTree();
    std::free(ScreenBuffer.pixels);
    // Clears the pointer just freed, so that the next test does not start with a dangling buffer.
    ScreenBuffer = {};
    EngineConfig.frame_texture_width = EngineConfig.frame_texture_height = 0;
    ResetUserSettings();
  }

  std::vector<uint32_t> Expected(uint8_t level) const {
    std::vector<uint32_t> tex(size_t(kTexSide) * kTexSide, 0);
    // Copies the picture to the texture's top left with a stride of 256, so pixel (3,2) lands at
    // index 515. Texels outside the picture stay zero.
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) tex[size_t(y) * kTexSide + x] = CgPixel(root_, x, y);
    const QuadPlacement place = PlaceQuad({64, 48, kTexSide, kTexSide, 128, 96, 128, 96, false, 0});
    return ModelEffectFrame(level, tex.data(), kTexSide, kTexSide, place, 128, 96);
  }

  // What the X server shows in the client area.
  static std::vector<uint32_t> ScreenPixels() {
    GameWindow* w = QtWindowSlots[0].widget;
    // The client area starts ClientTop rows down in the widget, so the capture has to skip them.
    const QPoint at = w->mapToGlobal(QPoint(0, w->ClientTop()));
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, at.x(), at.y(), 128, 96)
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    std::vector<uint32_t> out;
    // The rows below are read as exactly 128 words, so a capture of another size yields an empty
    // result instead.
    if (shot.width() != 128 || shot.height() != 96) return out;
    for (int y = 0; y < 96; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(shot.constScanLine(y));
      out.insert(out.end(), row, row + 128);
    }
    return out;
  }

  // Borrowed pointers, set by SetUp and not freed through these members.
  WindowRecord* main_ = nullptr;
  CgRecord* root_ = nullptr;
};

TEST_F(GpuWindowGuiTest, StripesAtTwiceTheSizeMatchTheModelAtBothLevels) {
  for (uint8_t level : {2, 3}) {
    SCOPED_TRACE(int(level));
    // The level and the GPU flag are set before the device is opened, and each pass opens and
    // releases a device of its own.
    PixelShaderLevel.store(level);
    GpuInUse.store(1);
    ASSERT_EQ(InitDirect3D(), 0);
    // The corners are inclusive: 0 to 63 and 0 to 47 cover the whole 64x48 picture.
    root_->update = {0, 0, 63, 47};
    root_->needs_redraw = 1;
    PresentWindow(main_);
    // The flag must still be set after presenting, or the comparison below would not be judging
    // the GPU path.
    ASSERT_EQ(GpuInUse.load(), 1);
    const std::vector<uint32_t> want = Expected(level);
    // Once the window system has caught up, the surface shows it, and the screen at the client area.
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    // The snapshot is tried first on each poll, so pixels are compared only once it has succeeded.
    // Each channel may differ by 2.
    EXPECT_TRUE(PumpUntil([&] { return GpuSurfaceSnapshot(&px, &w, &h) && MaxChannelDifference(px, want) <= 2; }))
        << MaxChannelDifference(px, want);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 96);
    // The screen is captured just once, after the surface has matched.
    EXPECT_LE(MaxChannelDifference(ScreenPixels(), want), 2);
    ReleaseD3DObjects();
  }
}

TEST(GpuProgramGuiTest, ProgramWithGpuDrawingRunsWithoutFallingBack) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // The program is a child process that inherits these variables, so they are set before it
  // starts.
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  kxw::GameSpec g;
  g.config.width = 160;
  g.config.height = 120;
  kxw::ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  // Five short waits and then the end of the script, so the program exits by itself with a status
  // to check.
  s.Loop(kxw::Bytecode().Int(5));
  s.Cmd(kxw::cmd::kWait, {kxw::IntArg(0, 1)});
  s.EndLoop();
  s.End();
  g.scripts.push_back(s);
  char pattern[] = "/tmp/kx_gpu_gui_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string game = pattern;
  ASSERT_TRUE(kxw::WriteGamePack(game + "/data.kxp", g));
  // Both values of the setting must give a normal exit with no mention of GPU drawing in the error
  // output. Each run has its own folder, run0 or run1.
  for (uint32_t word : {0u, 1u}) {
    ASSERT_TRUE(kxw::WriteUserSettings(game, kxw::UserSettingsWords({{8, word}})));
    const kxe2e::RunResult r = kxe2e::Run(kxe2e::KestrixBin(), {}, game, game + "/run" + std::to_string(word));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("GPU描画"), std::string::npos) << r.err;
  }
  // With an error code passed, a failed removal does not throw and cannot fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(game, ignored);
}

}  // namespace
