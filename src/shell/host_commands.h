// Small host-service commands: frame rate, input switches, the cursor, the tray icon and registry
// reads.
#pragma once
#include <cstdint>

int32_t CmdFrameRate();
int32_t CmdInputSwitches();
int32_t CmdCursor();
int32_t CmdTrayIcon();
int32_t CmdRegistryRead();

// Takes the tray icon away when it is shown (also when the main window goes).
void RemoveTrayIcon();
// Tray state back to none (tests).
void ResetTrayIcon();
