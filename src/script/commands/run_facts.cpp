/*
 * Holds the run's facts as globals, zero or empty until filled.
 */
#include "script/commands/run_facts.h"

CommandLineArgsRecord CommandLineArgs = {};
LocalTimeRecord StartLocalTime = {};
uint8_t WindowsCode = 0;
uint32_t DirectXMajorVersion = 0;
uint8_t ReadOnlyFolder = 0;
uint8_t UserSettingsWord10 = 0;
