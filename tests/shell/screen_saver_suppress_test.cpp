// The screen saver is held off while the main window is active and the scripts want it, never in a
// screen-saver build, and a backend that is replaced lets go of what it held.
#include <gtest/gtest.h>

#include <vector>

#include "platform/screen_saver_hold.h"
#include "script/vm/pause.h"
#include "shell/appended_data.h"
#include "shell/screen_saver_suppress.h"
#include "shell/window_records.h"

namespace {

std::vector<bool> g_calls;
void Record(void*, bool held) { g_calls.push_back(held); }
const ScreenSaverHoldBackend kRecording = {Record, nullptr};

TEST(ScreenSaverSuppress, HeldWhileTheActiveGameWantsIt) {
  ASSERT_EQ(CreateWindowRecords(), 0);
  g_calls.clear();
  SetScreenSaverHoldBackend(&kRecording);
  struct Case {
    uint8_t suppress, saver_build, active;
    bool held;
  };
  const Case cases[] = {
      {1, 0, 1, true}, {0, 0, 1, false}, {1, 1, 1, false}, {1, 0, 0, false}, {7, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.suppress) << int(c.saver_build) << int(c.active));
    ScreenSaverSuppress = c.suppress;
    AppendedDataState.ScreenSaverBuild = c.saver_build;
    MainWindowRecord()->active.store(c.active);
    EXPECT_EQ(ScreenSaverToBeHeld(), c.held);
  }
  // The backend hears of changes only, and lets go when it is replaced.
  ScreenSaverSuppress = 1;
  AppendedDataState.ScreenSaverBuild = 0;
  MainWindowRecord()->active.store(1);
  UpdateScreenSaverHold();
  UpdateScreenSaverHold();
  MainWindowRecord()->active.store(0);
  UpdateScreenSaverHold();
  MainWindowRecord()->active.store(1);
  UpdateScreenSaverHold();
  SetScreenSaverHoldBackend(nullptr);
  EXPECT_EQ(g_calls, (std::vector<bool>{true, false, true, false}));
  ResetWindowRecords();
  ResetAppendedData();
  ScreenSaverSuppress = 1;
}

}  // namespace
