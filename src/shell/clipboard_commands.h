// Script commands that put text on the clipboard and read it back.
#pragma once
#include <cstdint>

int32_t CmdClipboardSet();  // slot 5
int32_t CmdClipboardGet();  // slot 6
