// Script commands that read a comma-separated text file: into a string array, or counted.
#pragma once
#include <cstdint>

int32_t CmdTextFileRead();   // slot 7
int32_t CmdTextFileCount();  // slot 8
