// The CG delete command (command slot 3): removes a CG, or a CG folder with everything below it.
#pragma once
#include <cstdint>

// 0; -1 when the arguments cannot be decoded or the path cannot be resolved. A missing CG is no
// error.
int32_t CmdCgDelete();
