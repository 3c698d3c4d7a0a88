// What the engine learns about the machine at start-up: the operating-system code, the
// administrator test, the graphics-library version for the scripts, and the system report.
#pragma once
#include <cstdint>

// The engine's code of the running Windows version; 255 for any system the table does not list,
// which is every system this build runs on.
uint8_t WindowsVersionCode();
// 1 when the engine runs with administrator rights (the Windows 98 family always counts).
uint8_t IsAdmin();
// The installed DirectX version; 0.0 and ' ' where there is none. Each output may be null. 0.
int GetDirectXVersion(uint32_t* major, uint32_t* minor, char* letter);
// Writes the machine's description to the diagnostic sink, which discards it; deletes "info.txt"
// in the current folder, the report's one lasting effect.
void LogSystemInfo();
