// The script command that asks the player: a message box with a set of buttons, or a one-line text
// input.
#pragma once
#include <cstdint>

int32_t CmdMessageBox();  // slot 10
