// A display mode larger than the X screen, on an Xvfb of its own whose screen is 1280x800 (it can grow
// to 1920x1200): a 1440x900 game in full screen with the mode search on takes the 1920x1200 mode, the
// screen growing to hold it, and leaving full screen gives back the 1280x800 mode and screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "graphics/cpu_present.h"
#include "graphics/display_geometry.h"
#include "platform/display.h"
#include "platform/event_pump.h"
#include "platform/fake/fake_notice.h"
#include "platform/gui_pump.h"
#include "platform/window_host.h"
#include "script/vm/compiled_files.h"
#include "script/vm/stop_flag.h"
#include "shell/full_screen.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "shell/window_records.h"
#include "shell/window_size.h"

#include "gui/main_window_on_desktop.h"

// Last: Xlib defines names (None, Bool, Status) that the headers above use.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include "gui/own_xvfb.h"

namespace {

gui_test::OwnXvfb g_xvfb;

std::pair<int, int> ScreenSize() {
  Window root;
  int x, y;
  unsigned w = 0, h = 0, border, depth;
  XGetGeometry(g_xvfb.x, DefaultRootWindow(g_xvfb.x), &root, &x, &y, &w, &h, &border, &depth);
  return {int(w), int(h)};
}

std::pair<int, int> CrtcSize() { return gui_test::CrtcSize(g_xvfb.x); }

// The monitor shows a 1280x800 mode added to it, on a screen shrunk to that size; Xvfb's own
// 1920x1200 mode stays listed.
bool ShowOn1280x800Screen() {
  Display* d = g_xvfb.x;
  const Window root = DefaultRootWindow(d);
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, root);
  if (!res || res->ncrtc < 1 || res->noutput < 1) return false;
  const RRMode mode = gui_test::AddOutputMode(d, res, {1280, 800, 71000000, 1328, 1360, 1440, 803, 809, 823});
  const Status set = XRRSetCrtcConfig(d, res, res->crtcs[0], CurrentTime, 0, 0, mode, RR_Rotate_0, res->outputs, 1);
  const int s = DefaultScreen(d);
  XRRSetScreenSize(d, root, 1280, 800, DisplayWidthMM(d, s) * 1280 / DisplayWidth(d, s),
                   DisplayHeightMM(d, s) * 800 / DisplayHeight(d, s));
  XSync(d, False);
  XRRFreeScreenResources(res);
  return set == RRSetConfigSuccess && ScreenSize() == std::make_pair(1280, 800);
}

using gui_test::PumpFor;

class DisplayModeGrowth : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!gui_test::StartOwnXvfb("1920x1200x24", &g_xvfb)) {
      gui_test::StopOwnXvfb(&g_xvfb);
      return;
    }
    ASSERT_TRUE(ShowOn1280x800Screen());
    ASSERT_TRUE(GuiStart("display_mode_growth_gui_test"));
    ASSERT_FALSE(GuiHeadless());
  }
  static void TearDownTestSuite() {
    if (GuiRunning()) GuiStop();
    gui_test::StopOwnXvfb(&g_xvfb);
  }
  void SetUp() override {
    if (!g_xvfb.x) GTEST_SKIP() << "Xvfb cannot be started";
  }
};

TEST_F(DisplayModeGrowth, AModeLargerThanTheScreenGrowsItAndLeavingGivesTheSizeBack) {
  ASSERT_EQ(CrtcSize(), std::make_pair(1280, 800));
  ASSERT_TRUE(gui_test::OpenMainWindowOnDesktop(1280, 800, 1440, 900, "growth"));

  bool listed = false;
  for (const DisplayMode& m : DisplayModesOf(DisplayMonitors().at(0))) listed |= m.width == 1920 && m.height == 1200;
  EXPECT_TRUE(listed);

  InstallFakeNotices();
  ASSERT_EQ(SetFullScreen(true), 1);
  EXPECT_TRUE(TheFakeNotices.Take().empty());  // neither the missing-mode notice nor error 105210
  EXPECT_EQ(CrtcSize(), std::make_pair(1920, 1200));
  EXPECT_EQ(ScreenSize(), std::make_pair(1920, 1200));
  EXPECT_EQ(DisplayGeometry.output_width, 1920);
  EXPECT_EQ(DisplayGeometry.output_height, 1200);
  PumpFor(300);

  ASSERT_EQ(SetFullScreen(false), 1);
  EXPECT_EQ(CrtcSize(), std::make_pair(1280, 800));
  EXPECT_EQ(ScreenSize(), std::make_pair(1280, 800));
  EXPECT_TRUE(TheFakeNotices.Take().empty());
  RemoveFakeNotices();
  PumpFor(100);

  HostWindowDestroy(0);
  ResetWindowRecords();
  std::free(ScreenBuffer.pixels);
  ScreenBuffer = {};
  ResetFullScreen();
  ResetWindowSizeState();
}

}  // namespace
