// Start-up: from an empty process to the point where the main loop can run the first frame.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// The records start-up fills for the subsystems that own them.
#include "graphics/display_geometry.h"
#include "graphics/screen_buffer.h"
#include "image/media_extensions.h"
#include "script/commands/run_facts.h"

extern int8_t CpuCount;
// The number of pixel workers start-up starts: min(max(1, CPU count), worker maximum).
extern int8_t PlannedWorkerCount;

extern uint8_t JoystickAvailable;

extern uint32_t TimerPeriodMin;
constexpr size_t kScratchTextSize = 1024;
extern char ScratchTextBuffer[kScratchTextSize];

// What start-up and shutdown know they made.
struct StartupProgressRecord {
  uint8_t pixel_workers_started;
  uint8_t timer_period_begun;
  uint8_t tables_ready;
};
extern StartupProgressRecord StartupProgress;

// 0 ready to run; -1 start-up failed or a switch ended the run; 1 the script system did not start
// (the quit has been requested). `switch_ended` is set when a switch ended the run.
int8_t EngineStartup(int argc, char** argv, bool* switch_ended);

// The steps, in start-up order where they stand alone.
void CopyCommandLineArgs(int argc, char** argv);
void QuerySystemCaps();
// Runs once; later calls return at once. 0, or -1 when the message text could not be made.
int InitTables();
void ProbeWritableFolder();
// 0, or -1 (reported).
int CreateObjectTrees();
void InitTimerResolution();
// The output and draw sizes from the main window's logical size and the desktop (a screen saver's
// window takes the desktop's size).
void ComputeDisplaySizes();
// Allocates the screen buffer for the current draw size (reported when it cannot be made); the
// window sizing code chooses a draw size and its buffer together with AllocScreenBuffer.
void AllocScreenBufferForDrawSize();

// Frees what start-up made and returns its records to their initial values (tests).
void ResetStartup();
