// The platform services without a backend (what a run without a window system, joysticks or desktop
// sees) and the fakes that tests install in their place.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/default_app.h"
#include "platform/display.h"
#include "platform/event_pump.h"
#include "platform/fake/fake_default_app.h"
#include "platform/fake/fake_display.h"
#include "platform/fake/fake_joystick.h"
#include "platform/fake/fake_window_host.h"
#include "platform/joystick.h"
#include "platform/present.h"
#include "platform/window_host.h"

namespace {

TEST(PlatformDefaults, NothingIsThereWithoutABackend) {
  EXPECT_FALSE(HostWindowSystemPresent());
  const HostWindowSpec spec{"w", 32, 24, 0, 0, kHostStyleFrame, 0, nullptr};
  EXPECT_EQ(HostWindowCreate(0, &spec), 0);
  EXPECT_FALSE(HostWindowExists(0));
  int32_t x = 5, y = 6;
  EXPECT_FALSE(HostCursorPos(&x, &y));
  // The asked visibility of the cursor is kept for its readers.
  HostSetCursorVisible(false);
  EXPECT_FALSE(HostCursorVisible());
  HostSetCursorVisible(true);
  uint8_t keys[256];
  std::fill_n(keys, 256, 0x80);
  HostKeyboardState(keys);
  EXPECT_EQ(std::count(keys, keys + 256, 0), 256);
  const uint32_t pixel = 0;
  EXPECT_EQ(PresentPicture(0, 0, 0, 1, 1, &pixel, 1, 1, 0, 0, 1, 1), -1);
  EXPECT_EQ(PresentFill(0, 0, 0, 1, 1, 0), -1);
  EXPECT_TRUE(DisplayMonitors().empty());
  DisplayRect area;
  EXPECT_FALSE(DisplayWorkArea(&area));
  EXPECT_EQ(DisplayMonitorNearest(10, 10), 0);
  EXPECT_EQ(JoystickStart(), 0);
  JoystickReading r{1, 2, 3};
  EXPECT_EQ(JoystickRead(0, &r), -1);
  EXPECT_EQ(r.x, 32767u);
  EXPECT_EQ(r.buttons, 0u);
  EXPECT_EQ(FindDefaultApplication("/tmp/a.txt"), "");
}

TEST(PlatformDefaults, NearestMonitor) {
  InstallFakeDisplay();
  TheFakeDisplay.monitors = {{0, 0, 100, 100}, {100, 0, 100, 100}, {0, 200, 50, 50}};
  struct Case {
    int32_t x, y, want;
  };
  const Case cases[] = {{10, 10, 0},  {150, 10, 1}, {99, 99, 0},  {100, 99, 1},
                        {10, 240, 2}, {500, 50, 1}, {-50, 180, 2}};
  for (const Case& c : cases) EXPECT_EQ(DisplayMonitorNearest(c.x, c.y), c.want) << c.x << "," << c.y;
  RemoveFakeDisplay();
}

struct Recorder {
  std::vector<HostEvent> seen;
  int swallow = 0;  // answer to system commands
};

int Record(void* ctx, const HostEvent* e) {
  auto* r = static_cast<Recorder*>(ctx);
  r->seen.push_back(*e);
  return e->kind == HostEventKind::kSystemCommand ? r->swallow : 0;
}

class FakeWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeWindowHost();
    InstallFakeDisplay();
    SetHostEventSink(&sink_);
    const HostWindowSpec spec{"w", 32, 24, 40, 30, kHostStyleFrame, 0, nullptr};
    ASSERT_EQ(HostWindowCreate(0, &spec), 1);
    ASSERT_EQ(HostWindowCreate(0, &spec), 0);  // taken
  }
  void TearDown() override {
    SetHostEventSink(nullptr);
    RemoveFakeDisplay();
    RemoveFakeWindowHost();
  }
  std::vector<HostEventKind> Kinds() {
    std::vector<HostEventKind> kinds;
    for (const HostEvent& e : recorder_.seen) kinds.push_back(e.kind);
    recorder_.seen.clear();
    return kinds;
  }
  Recorder recorder_;
  HostEventSink sink_{Record, &recorder_};
};

TEST_F(FakeWindowsTest, ChangesReachTheEngineAtThePump) {
  HostWindowResize(0, 20, 10);
  HostWindowMove(0, 5, 6);
  HostWindowActivate(0);
  EXPECT_TRUE(recorder_.seen.empty());
  EXPECT_TRUE(PumpEvents());
  EXPECT_EQ(Kinds(), (std::vector{HostEventKind::kResize, HostEventKind::kMove, HostEventKind::kActivate}));
  EXPECT_TRUE(MainWindowActive());
  HostWindowGeometry g;
  ASSERT_TRUE(HostWindowGetGeometry(0, &g));
  EXPECT_EQ(g.client_x, 5);
  EXPECT_EQ(g.client_width, 20);
  int32_t x = 7, y = 9;
  ASSERT_TRUE(HostScreenToClient(0, &x, &y));
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 3);
  // A destroyed window's waiting events go with it.
  HostWindowMove(0, 50, 60);
  HostWindowDestroy(0);
  PumpEvents();
  EXPECT_TRUE(Kinds().empty());
  TheFakeWindowHost.quit = true;
  EXPECT_FALSE(PumpEvents());
}

TEST_F(FakeWindowsTest, UserCommandsAreCarriedOutUnlessSwallowed) {
  FakeUserSystemCommand(0, kSysCommandMaximize);
  PumpEvents();
  EXPECT_EQ(HostWindowGetState(0), HostWindowState::kMaximized);
  recorder_.swallow = 1;
  FakeUserSystemCommand(0, kSysCommandRestore);
  FakeUserSystemCommand(0, kSysCommandClose);
  PumpEvents();
  EXPECT_EQ(HostWindowGetState(0), HostWindowState::kMaximized);
  EXPECT_EQ(Kinds(),
            (std::vector{HostEventKind::kSystemCommand, HostEventKind::kSystemCommand, HostEventKind::kSystemCommand}));
  recorder_.swallow = 0;
  FakeUserSystemCommand(0, kSysCommandClose);
  PumpEvents();
  EXPECT_EQ(Kinds(), (std::vector{HostEventKind::kSystemCommand, HostEventKind::kClose}));
}

// A view repaints all of its picture when it is new to the window (new pixels or place), otherwise
// only the change, each clipped to the picture and the 32x24 client area; a picture wholly outside
// the client area keeps no view.
TEST_F(FakeWindowsTest, ViewsRepaintWhatIsNewToTheWindow) {
  std::vector<uint32_t> a(4 * 2, 0x00112233u), b(4 * 2, 0x00445566u);
  struct Case {
    const char* what;
    const uint32_t* pixels;
    int32_t x, y, cx, cy, cw, ch;
    PresentSpan repaint;
    bool kept = true;  // false: the picture lies outside the client area and no view is kept
  };
  const Case cases[] = {
      {"new view", a.data(), 2, 1, 1, 1, 1, 1, {2, 1, 6, 3}},
      {"same view, one pixel", a.data(), 2, 1, 1, 1, 1, 1, {3, 2, 4, 3}},
      {"change outside the picture", a.data(), 2, 1, 10, 10, 2, 2, {0, 0, 0, 0}},
      {"change partly outside", a.data(), 2, 1, -5, -5, 6, 6, {2, 1, 3, 2}},
      {"moved past the top left", a.data(), -3, -1, 0, 0, 1, 1, {0, 0, 1, 1}},
      {"other pixels", b.data(), -3, -1, 0, 0, 1, 1, {0, 0, 1, 1}},
      {"far outside the client area", b.data(), INT32_MAX - 1, 0, 0, 0, 4, 2, {0, 0, 0, 0}, false},
      {"just past the bottom right", b.data(), 32, 24, 0, 0, 4, 2, {0, 0, 0, 0}, false},
      {"just past the top left", b.data(), -4, -2, 0, 0, 4, 2, {0, 0, 0, 0}, false},
      {"back at the origin", b.data(), 0, 0, 3, 1, 1, 1, {0, 0, 4, 2}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(PresentView(0, c.x, c.y, c.pixels, 4, 2, c.cx, c.cy, c.cw, c.ch), 0) << c.what;
    const FakeWindow w = TheFakeWindowHost.Window(0);
    EXPECT_EQ(w.view.pixels, c.kept ? c.pixels : nullptr) << c.what;
    const PresentSpan r = w.view_repaint;
    EXPECT_EQ(r.Empty(), c.repaint.Empty()) << c.what;
    if (!c.repaint.Empty()) {
      EXPECT_EQ((std::vector{r.x0, r.y0, r.x1, r.y1}),
                (std::vector{c.repaint.x0, c.repaint.y0, c.repaint.x1, c.repaint.y1}))
          << c.what;
    }
  }
  EXPECT_EQ(PresentView(3, 0, 0, a.data(), 4, 2, 0, 0, 4, 2), -1) << "no such window";
}

// A view shows the caller's pixels as they are now (the fourth byte shown as 0xFF); a picture or a
// fill drawn into the window, or the pixels going, first keep what the view showed.
TEST_F(FakeWindowsTest, ViewsShowThePixelsLiveUntilSettled) {
  std::vector<uint32_t> pic(2 * 2, 0x00010203u);
  auto shown = [](int32_t x, int32_t y) {
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(PresentSnapshot(0, &px, &w, &h));
    return px[size_t(y) * w + x];
  };
  ASSERT_EQ(PresentView(0, 1, 1, pic.data(), 2, 2, 0, 0, 2, 2), 0);
  EXPECT_EQ(shown(1, 1), 0xFF010203u);
  pic[0] = 0x00AABBCCu;
  EXPECT_EQ(shown(1, 1), 0xFFAABBCCu) << "read in place";
  EXPECT_EQ(shown(0, 0), 0xFF000000u);
  // A fill beside the view settles it: later changes to the pixels no longer show.
  EXPECT_EQ(PresentFill(0, 10, 10, 1, 1, 0x00777777u), 0);
  pic[0] = 0x00DDEEFFu;
  EXPECT_EQ(shown(1, 1), 0xFFAABBCCu);
  EXPECT_EQ(shown(10, 10), 0xFF777777u);
  // Viewed again, then the pixels go (freed at once: a window still reading them would fail here
  // under the address checker).
  auto* heap = new uint32_t[4]{0x00101010u, 0x00202020u, 0x00303030u, 0x00404040u};
  ASSERT_EQ(PresentView(0, 1, 1, heap, 2, 2, 0, 0, 2, 2), 0);
  PresentPixelsGone(pic.data());  // not viewed: nothing happens
  EXPECT_EQ(TheFakeWindowHost.Window(0).view.pixels, heap);
  PresentPixelsGone(heap);
  delete[] heap;
  EXPECT_EQ(TheFakeWindowHost.Window(0).view.pixels, nullptr);
  EXPECT_EQ(shown(2, 2), 0xFF404040u);
}

TEST_F(FakeWindowsTest, PicturesKeepWhatWasShownAcrossSizes) {
  // A 2x2 picture stretched over the 32x24 client area: nearest pixels.
  const uint32_t picture[4] = {0x010203, 0x040506, 0x070809, 0x0A0B0C};
  EXPECT_EQ(PresentPicture(0, 0, 0, 32, 24, picture, 2, 2, 0, 0, 2, 2), 0);
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PresentSnapshot(0, &px, &w, &h));
  ASSERT_EQ(w, 32);
  EXPECT_EQ(px[0], 0xFF010203u);
  EXPECT_EQ(px[size_t(23) * 32 + 31], 0xFF0A0B0Cu);
  EXPECT_EQ(px[15], 0xFF010203u);
  EXPECT_EQ(px[16], 0xFF040506u);
  // Larger: the old picture stays at the top left, the new area is black.
  HostWindowResize(0, 40, 24);
  ASSERT_TRUE(PresentSnapshot(0, &px, &w, &h));
  ASSERT_EQ(w, 40);
  EXPECT_EQ(px[31], 0xFF040506u);
  EXPECT_EQ(px[32], 0xFF000000u);
  EXPECT_EQ(PresentFill(0, 38, 0, 10, 1, 0x112233), 0);  // clipped at the edge
  ASSERT_TRUE(PresentSnapshot(0, &px, &w, &h));
  EXPECT_EQ(px[39], 0xFF112233u);
  EXPECT_EQ(px[40], 0xFF010203u);
  EXPECT_EQ(PresentFill(1, 0, 0, 1, 1, 0), -1);  // no such window
}

TEST_F(FakeWindowsTest, BadShapesNeverReachTheWindow) {
  const ShapeRun good[] = {{0, 4, 0}, {1, 3, 1}};
  ASSERT_EQ(HostWindowSetShape(0, good, 2), 0);
  const ShapeRun bad[][1] = {{{2, 2, 0}}, {{-1, 3, 0}}, {{0, 3, -1}}};
  for (const auto& run : bad) EXPECT_EQ(HostWindowSetShape(0, run, 1), -1);
  EXPECT_EQ(HostWindowSetShape(0, nullptr, 1), -1);
  EXPECT_EQ(HostWindowSetShape(0, good, kShapeRunLimit), -1);
  EXPECT_EQ(HostWindowSetShape(kHostWindowCount, good, 2), -1);
  EXPECT_EQ(TheFakeWindowHost.Window(0).shape.size(), 2u);
  HostWindowClearShape(0);
  EXPECT_FALSE(TheFakeWindowHost.Window(0).shaped);
}

TEST(FakeJoysticksTest, ReadingsArriveAtTheUpdate) {
  InstallFakeJoysticks();
  ASSERT_EQ(JoystickStart(), kJoystickSlots);
  TheFakeJoysticks.Set(3, 0, 65535, 0x5);
  JoystickReading r;
  EXPECT_EQ(JoystickRead(3, &r), -1);
  JoystickUpdate();
  ASSERT_EQ(JoystickRead(3, &r), 0);
  EXPECT_EQ(r.x, 0u);
  EXPECT_EQ(r.y, 65535u);
  EXPECT_EQ(r.buttons, 0x5u);
  EXPECT_EQ(JoystickRead(kJoystickSlots, &r), -1);
  TheFakeJoysticks.Unplug(3);
  JoystickUpdate();
  EXPECT_EQ(JoystickRead(3, &r), -1);
  EXPECT_EQ(r.buttons, 0u);  // neutral
  JoystickStop();
  RemoveFakeJoysticks();
}

TEST(FakeDefaultAppsTest, RecordsWhatWasAsked) {
  InstallFakeDefaultApps();
  TheFakeDefaultApps.program = "/usr/bin/editor";
  EXPECT_EQ(FindDefaultApplication("/g/a.txt"), "/usr/bin/editor");
  EXPECT_EQ(TheFakeDefaultApps.Take(), std::vector<std::string>{"/g/a.txt"});
  RemoveFakeDefaultApps();
  EXPECT_EQ(FindDefaultApplication("/g/a.txt"), "");
}

}  // namespace
