// The game windows that the window records open, on the fake windows and monitors: where they are
// placed, the style and system-menu item each gets, the run without a window system, and the monitor
// the main window's moves take the desktop size from.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/event_pump.h"
#include "platform/fake/fake_display.h"
#include "platform/fake/fake_window_host.h"
#include "script/vm/compiled_files.h"
#include "shell/frame_step.h"
#include "shell/startup.h"
#include "shell/window_messages.h"
#include "shell/window_records.h"
#include "shell/window_size.h"

namespace {

class WindowRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeWindowHost();
    InstallFakeDisplay();
    ResetWindowRecords();
    ResetWindowSizeState();
    ResetDisplayGeometry();
    DisplayGeometry.desktop_width = 1920;
    DisplayGeometry.desktop_height = 1080;
    ASSERT_EQ(CreateWindowRecords(), 0);
  }
  void TearDown() override {
    ResetWindowRecords();
    ResetWindowSizeState();
    EngineConfig.framed = 1;
    ResizableWindow = 0;
    ResetDisplayGeometry();
    RemoveFakeDisplay();
    RemoveFakeWindowHost();
  }
  static WindowRecord* Open(int32_t index, int32_t w, int32_t h) {
    WindowRecord* r = WindowRecordTable.records[index];
    r->logical_size.store({w, h});
    InitWindowRecord(r, "rec");
    EXPECT_EQ(CreateGameWindow(r, "test", r->title), 1);
    return r;
  }
};

TEST_F(WindowRecordsTest, PlacementAndStyleOfEachWindow) {
  struct Case {
    uint8_t framed, resizable;
    int32_t index;
    bool centred;
    uint32_t style;
  };
  const Case cases[] = {
      {1, 0, 0, true, kHostStyleFrame},     {1, 1, 0, true, kHostStyleFrame | kHostStyleResizable},
      {0, 0, 0, true, kHostStyleNoTaskbar}, {1, 0, 1, false, kHostStyleFrame},
      {0, 0, 1, true, kHostStyleFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "framed " << int(c.framed) << " resizable " << int(c.resizable) << " window "
                                    << c.index);
    TearDown();
    SetUp();
    EngineConfig.framed = c.framed;
    ResizableWindow = c.resizable;
    WindowRecord* r = Open(c.index, 64, 48);
    const FakeWindow w = TheFakeWindowHost.Window(c.index);
    ASSERT_TRUE(w.exists);
    EXPECT_EQ(r->window_handle.load(), HostWindowHandle(c.index));
    EXPECT_EQ(w.style, c.style);
    EXPECT_EQ(w.shown, false);  // created hidden
    EXPECT_EQ(w.geometry.client_width, 64);
    EXPECT_EQ(w.geometry.client_height, 48);
    // Centred on the work area (1920x1040), else at the origin.
    EXPECT_EQ(w.geometry.client_x, c.centred ? 960 - 32 : 0);
    EXPECT_EQ(w.geometry.client_y, c.centred ? 520 - 24 : 0);
    // Only the main window has the reset-size item in its system menu.
    EXPECT_EQ(w.system_menu_item_id, c.index == 0 ? kResetSizeMenuCommand : 0u);
    // A resizable main window gets limits on the sizes the user can drag to.
    EXPECT_EQ(w.max_width != 0, c.index == 0 && c.style & kHostStyleResizable);
  }
}

TEST_F(WindowRecordsTest, UnknownWorkAreaPlacesAtTheOrigin) {
  TheFakeDisplay.work_area_known = false;
  Open(0, 64, 48);
  EXPECT_EQ(TheFakeWindowHost.Window(0).geometry.client_x, 0);
  EXPECT_EQ(TheFakeWindowHost.Window(0).geometry.client_y, 0);
}

TEST_F(WindowRecordsTest, WithoutAWindowSystemTheRecordHasNoWindow) {
  RemoveFakeWindowHost();
  WindowRecord* r = Open(0, 64, 48);
  EXPECT_EQ(r->window_handle.load(), nullptr);
  EXPECT_FALSE(HostWindowExists(0));
}

TEST_F(WindowRecordsTest, MovesTakeTheDesktopSizeOfTheNearestMonitor) {
  TheFakeDisplay.monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  Open(0, 64, 48);
  SetHostEventSink(&GameWindowEventSink);
  HostWindowMove(0, 2000, 100);
  PumpEvents();
  EXPECT_EQ(WindowSizeState.current_monitor, 1);
  EXPECT_EQ(DisplayGeometry.desktop_width, 1280);
  EXPECT_EQ(DisplayGeometry.desktop_height, 1024);
  HostWindowMove(0, 10, 10);
  PumpEvents();
  EXPECT_EQ(WindowSizeState.current_monitor, 0);
  EXPECT_EQ(DisplayGeometry.desktop_width, 1920);
  SetHostEventSink(nullptr);
}

}  // namespace
