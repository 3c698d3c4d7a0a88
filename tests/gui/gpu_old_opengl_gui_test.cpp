// A driver that offers only OpenGL 3.0 (Mesa told so before its first context, run under Xvfb): the
// GPU device fails the capability check with the environment-check box, and no surface is left over
// the window. A program of its own, since Mesa fixes the version with its first context.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>
#include <vector>

#include "graphics/gpu_device.h"
#include "graphics/present_settings.h"
#include "platform/fake/fake_notice.h"
#include "platform/gui_pump.h"
#include "platform/text_sjis.h"
#include "platform/window_host.h"

namespace {

TEST(GpuOldOpenGlGuiTest, CapabilityCheckShowsTheEnvironmentBox) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  setenv("MESA_GL_VERSION_OVERRIDE", "3.0", 1);
  ASSERT_TRUE(GuiStart("gpu_old_opengl_gui_test"));
  const HostWindowSpec spec = {"old gl", 160, 120, 100, 80, kHostStyleFrame, 0, nullptr};
  ASSERT_EQ(HostWindowCreate(0, &spec), 1);
  HostWindowShow(0, true);
  for (int i = 0; i < 20; ++i) {
    GuiPumpOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  InstallFakeNotices();
  PixelShaderLevel.store(2);
  GpuInUse.store(1);
  EXPECT_EQ(InitDirect3D(), 1);
  const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, Utf8ToCp932("環境チェック"));
  EXPECT_FALSE(GpuDevice.surface_open);
  RemoveFakeNotices();
  HostWindowDestroy(0);
  GuiStop();
  unsetenv("MESA_GL_VERSION_OVERRIDE");
}

}  // namespace
