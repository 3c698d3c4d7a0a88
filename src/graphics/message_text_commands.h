// The message text commands: append a literal or a printed value, end a message and wait for its
// typing, set the message window and append control codes, read its settings.
#pragma once
#include <cstdint>

int32_t CmdTextEnd();               // slot 64
int32_t CmdMessageWindowCg();       // slot 80
int32_t CmdMessageWindowGetInfo();  // slot 81
int32_t CmdPrintValue();            // slot 86
int32_t CmdTextAppend();            // slot 91

// Installs the text commands in their slots, the typing step in the scheduler, the message buffers
// in the system variables and the layer's destroy hook (start-up, and tests that run scripts).
void RegisterTextCommands();
