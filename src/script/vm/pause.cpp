// The inactive-window pause, the script timers, and the timer-control and wait commands.
#include "script/vm/pause.h"

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/termination_signal.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/script_thread.h"
#include "script/vm/stop_flag.h"

std::atomic<uint8_t> InactivePauseState{0};
uint32_t PauseStartTime = 0;
std::atomic<uint8_t> RunWhileInactive{1};
uint8_t ScreenSaverSuppress = 1;
// All four timers start out running from base 0, so they read the raw clock until
// StartScriptTimers moves their bases.
ScriptTimer ScriptTimers[kScriptTimers] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};

void StartScriptTimers() {
  const uint32_t now = NowMs();
  for (ScriptTimer& t : ScriptTimers) t.base = now;
}

uint32_t ScriptTimerValue(int timer) {
  if (timer < 0 || timer >= kScriptTimers) return 0;
  const ScriptTimer& t = ScriptTimers[timer];
  // Unsigned subtraction keeps the difference right across a wrap of the 32-bit clock.
  return (t.running ? NowMs() : t.stop_time) - t.base;
}

int32_t PauseWrapperHandler() {
  while (InactivePauseState == 1) {
    UpdateInactivePause();
    const bool running = PumpEvents();
    // The instruction is not run: the engine is shutting down, or a termination signal waits for
    // the main loop's pump.
    if (!running || StopFlag.load() != 0 || TerminationSignalPending()) return 1;
    // The update above may have just ended the pause, in which case the instruction runs without
    // another sleep.
    if (InactivePauseState != 1) break;
    SleepMs(10);
  }
  // The scheduler stores CurrentInstructionIndex before calling a handler, so it still names the
  // wrapped instruction here.
  return CurrentThreadContext->handler_pair[1][CurrentInstructionIndex]();
}

void UpdateInactivePause() {
  if (RunWhileInactive) {
    InactivePauseState = 0;
    return;
  }
  const bool active = MainWindowActive();
  if (!active && InactivePauseState == 0) {
    BeginPause();
  } else if (active && InactivePauseState != 0) {
    EndPause();
  }
}

void BeginPause() {
  InactivePauseState = 1;
  PauseStartTime = NowMs();
}

void EndPause() {
  const uint32_t elapsed = NowMs() - PauseStartTime;
  // Paused time never counts on a running timer.
  for (ScriptTimer& t : ScriptTimers) {
    // Moving the base hides the pause: with base 1000 and a pause from 5000 to 8000, the base
    // becomes 4000 and the timer still reads 4000. A stopped timer is already frozen by its
    // stop_time.
    if (t.running) t.base += elapsed;
  }
  InactivePauseState = 0;
  PauseStartTime = 0;
}

int32_t CmdTimerControl() {
  if (DecodeCommandArgs(kSlotTimerControl) != 0) return -1;
  if (ArgGiven(0)) ScreenSaverSuppress = static_cast<uint8_t>(ArgIntValue(0));
  if (ArgGiven(1) && MainWindowActive()) RunWhileInactive = static_cast<uint8_t>(ArgIntValue(1));
  // Arguments 2 to 5 drive timers 0 to 3; a value that matches the current state, or is neither 0
  // nor 1, changes nothing.
  for (uint32_t k = 2; k <= 5; ++k) {
    if (!ArgGiven(k)) continue;
    ScriptTimer& t = ScriptTimers[k - 2];
    const int64_t v = ArgIntValue(k);
    if (v == 0 && t.running) {
      t.running = 0;
      t.stop_time = NowMs();
    } else if (v == 1 && !t.running) {
      t.running = 1;
      // Resumes from the frozen value: base 1000, stopped at 4000 and restarted at 9000 gives base
      // 6000, which reads 3000 again.
      t.base += NowMs() - t.stop_time;
      t.stop_time = 0;
    }
  }
  return 0;
}

int32_t CmdWait() {
  if (DecodeCommandArgs(kSlotWait) != 0) return -1;
  ScriptThreadContext* ctx = CurrentThreadContext;
  if (ArgGiven(0) && ArgIntValue(0) != 0) {
    // The scheduler decrements this before testing it, so 3 skips two passes and resumes on the
    // third. A non-zero frame count takes precedence over the time argument.
    ctx->wait_frames = static_cast<uint32_t>(ArgIntValue(0));
    return -1;
  }
  if (ArgGiven(1) && ArgIntValue(1) != 0) {
    ctx->wake_time = NowMs() + static_cast<uint32_t>(ArgIntValue(1));
    ctx->wake_pending = 1;
    // The non-zero result ends the turn; pc has already advanced, so the thread resumes after the
    // wait.
    return -1;
  }
  return 0;
}

void ResetPauseState() {
  InactivePauseState = 0;
  PauseStartTime = 0;
  RunWhileInactive = 1;
  ScreenSaverSuppress = 1;
  for (ScriptTimer& t : ScriptTimers) t = ScriptTimer{1, 0, 0};
}
