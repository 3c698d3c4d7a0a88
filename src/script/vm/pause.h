// The pause of the scripts while the main window is inactive, the four script timers and the two
// scheduler commands (timer control and wait).
#pragma once
#include <atomic>
#include <cstdint>

// Read by the sound thread without a lock.
extern std::atomic<uint8_t> InactivePauseState;
extern uint32_t PauseStartTime;
extern std::atomic<uint8_t> RunWhileInactive;
extern uint8_t ScreenSaverSuppress;

struct ScriptTimer {
  uint8_t running;
  uint32_t base;
  uint32_t stop_time;
};
constexpr int kScriptTimers = 4;
extern ScriptTimer ScriptTimers[kScriptTimers];

// Sets every timer's base to the clock (start-up).
void StartScriptTimers();
// A timer's value in milliseconds: (now, or its stop time while stopped) minus its base.
uint32_t ScriptTimerValue(int timer);

// The handler of every instruction while the scripts may pause: waits while paused, then runs the
// instruction's real handler.
int32_t PauseWrapperHandler();
void UpdateInactivePause();
void BeginPause();
void EndPause();

int32_t CmdTimerControl();  // slot 76
int32_t CmdWait();          // slot 87

// Returns the pause state and timers to a fresh run (tests).
void ResetPauseState();
