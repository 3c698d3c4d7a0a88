// The window commands: open and change a game window, hide a sub-window, read a fact of a window.
#pragma once
#include <cstdint>

struct WindowRecord;

int32_t CmdWindow();
int32_t CmdWindowHide();
int32_t CmdWindowInfo();

// Keyword `keyword` of command `slot` names a window: 0 to 3 as a whole 64-bit value, else 101000
// (and false).
bool TakeWindowNumber(uint8_t slot, uint32_t keyword, int64_t value, int32_t* number);
// Marks a window's root CG for recomposition as a whole.
void MarkRootCgWhollyDirty(WindowRecord* record);
