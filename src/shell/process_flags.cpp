/*
 * Holds the run flags of the process; a quit request raises the stop flag before it marks the main
 * window, if there is one, and posts the request.
 */
#include "shell/process_flags.h"

#include "script/vm/stop_flag.h"
#include "shell/message_pump.h"
#include "shell/window_records.h"

std::atomic<uint8_t> RunningFlag{1};
uint8_t FrameThreadMode = 0;

void RequestQuit() {
  StopFlag.store(1);
  if (WindowRecord* main = MainWindowRecord()) main->close_mode.store(kCloseQuit);
  PostQuitRequest();
}

void ResetProcessFlags() {
  RunningFlag.store(1);
  FrameThreadMode = 0;
}
