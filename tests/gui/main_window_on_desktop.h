// The main game window as the full-screen tests on an Xvfb of their own open it: framed, shown at a
// logical size on a desktop of a given size, with the display-mode search on, and the events pumped
// until the window is up.
#pragma once
#include <unistd.h>

#include "graphics/cpu_present.h"
#include "graphics/display_geometry.h"
#include "platform/event_pump.h"
#include "platform/window_host.h"
#include "script/vm/compiled_files.h"
#include "script/vm/stop_flag.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "shell/window_records.h"
#include "shell/window_size.h"

namespace gui_test {

inline void PumpFor(int ms) {
  for (int i = 0; i < ms / 5; ++i) {
    PumpEvents();
    usleep(5000);
  }
}

// false when a step of opening the window fails.
inline bool OpenMainWindowOnDesktop(int desktop_width, int desktop_height, int width, int height, const char* name) {
  StopFlag.store(0);
  EngineConfig.framed = 1;
  ResetUserSettings();
  DisplayModeSearch = 1;
  ScalingMode = 1;
  ResetDisplayGeometry();
  DisplayGeometry.desktop_width = desktop_width;
  DisplayGeometry.desktop_height = desktop_height;
  DisplayGeometry.colour_depth = DisplayGeometry.fullscreen_depth = 32;
  if (CreateWindowRecords() != 0) return false;
  WindowRecord* main = MainWindowRecord();
  main->logical_size.store({width, height});
  main->shown = 1;
  InitWindowRecord(main, name);
  if (CreateGameWindow(main, name, main->title) != 1) return false;
  WindowRecordTable.slot_state[0].store(1);
  DisplayGeometry.output_width = DisplayGeometry.draw_width = width;
  DisplayGeometry.output_height = DisplayGeometry.draw_height = height;
  AllocScreenBufferForDrawSize();
  HostWindowShow(0, true);
  PumpFor(200);
  return true;
}

}  // namespace gui_test
