// The variable-information command (command table slot 85): one property of a variable (type,
// dimensions, text length, the index of a value in an array) stored into a variable element.
#pragma once
#include <cstdint>

int32_t CmdVarInfo();
