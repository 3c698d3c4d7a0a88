// Start-up: from an empty process to the point where the main loop can run the first frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The command-line arguments the scripts read: argument 0 (the program) to 8, Shift-JIS; slots past
// the count hold empty texts.
constexpr int kCommandLineSlots = 9;
struct CommandLineArgsRecord {
  int32_t count;  // min(argc - 1, 8)
  std::string args[kCommandLineSlots];
};
extern CommandLineArgsRecord CommandLineArgs;

extern uint8_t WindowsCode;
extern int8_t CpuCount;
// The number of pixel workers start-up starts: min(max(1, CPU count), worker maximum).
extern int8_t PlannedWorkerCount;

struct DisplayGeometryRecord {
  int32_t desktop_width, desktop_height;
  int32_t colour_depth;
  int32_t refresh_rate;  // -1 below 60
  int32_t output_width, output_height;
  int32_t draw_width, draw_height;  // the picture's size on screen
  int32_t fullscreen_depth;
};
extern DisplayGeometryRecord DisplayGeometry;

// The CPU display image of the draw size: 4*w*h + 4*w + 4 bytes; null when it could not be made.
struct ScreenBufferRecord {
  uint8_t* pixels;
  size_t size;
};
extern ScreenBufferRecord ScreenBuffer;

extern uint8_t ReadOnlyFolder;
extern uint8_t JoystickAvailable;

// The local date and time at start-up.
struct LocalTimeRecord {
  uint16_t year, month, day_of_week, day, hour, minute, second, milliseconds;
};
extern LocalTimeRecord StartLocalTime;

extern uint32_t TimerPeriodMin;
extern uint32_t DirectXMajorVersion;
constexpr size_t kScratchTextSize = 1024;
extern char ScratchTextBuffer[kScratchTextSize];

// The extensions the media file locator tries, in order.
struct ExtensionListRecord {
  const char* extensions[4];
  int32_t count;
};
extern ExtensionListRecord ImageExtensionList;
extern ExtensionListRecord SoundExtensionList;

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
