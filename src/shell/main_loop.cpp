/*
 * Runs the engine on the GUI thread from start-up to shutdown. A start-up result of 0 leads into
 * the loop, which lasts while RunningFlag is set. Pump clears that flag once PumpMessages returns
 * false, and each pass ends with a pump, so no frame step follows the quit.
 */
#include "shell/main_loop.h"

#include "platform/clock.h"
#include "platform/gui_pump.h"
#include "script/vm/stop_flag.h"
#include "shell/frame_step.h"
#include "shell/input_capture.h"
#include "shell/message_pump.h"
#include "shell/process_flags.h"
#include "shell/screen_saver_suppress.h"
#include "shell/shutdown.h"
#include "shell/startup.h"
#include "shell/window_records.h"

namespace {

void Pump() {
  if (!PumpMessages()) RunningFlag.store(0);
}

}  // namespace

void RunMainLoop() {
  // Pumping before the first test lets a quit posted during start-up end the run without a frame.
  Pump();
  while (RunningFlag.load()) {
    UpdateScreenSaverHold();
    if (StopFlag.load() != 0) {
      SleepMs(1);
    } else {
      CaptureOsInput();
      if (FrameThreadMode) {
        SleepMs(1);
      } else if (RunFrame() != 0) {
        RequestQuit();
      }
    }
    Pump();
  }
  EndWindowSystem();
}

void EndWindowSystem() {
  // Threads still waiting for window work are let go; the windows close with the window system.
  GuiStop();
  for (WindowRecord* r : WindowRecordTable.records) {
    if (r) r->window_handle.store(nullptr);
  }
}

int8_t RunEngine(int argc, char** argv, bool* switch_ended) {
  const int8_t started = EngineStartup(argc, argv, switch_ended);
  if (started == 0) {
    RunMainLoop();
  } else {
    EndWindowSystem();
  }
  EngineExit();
  return started;
}
