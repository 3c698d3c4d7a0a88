// What start-up learns of the machine and of the run and the system variables report: the
// command-line arguments, the local time at start, the system's version codes, whether the game's
// folder is read-only and the user settings' word for the scripts. Start-up fills them.
#pragma once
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

// The local date and time at start-up.
struct LocalTimeRecord {
  uint16_t year, month, day_of_week, day, hour, minute, second, milliseconds;
};
extern LocalTimeRecord StartLocalTime;

extern uint8_t WindowsCode;
extern uint32_t DirectXMajorVersion;
extern uint8_t ReadOnlyFolder;
// Word 10 of the user settings (default 0).
extern uint8_t UserSettingsWord10;
