// The frame-set commands: load a set and show a frame in a CG, free the set, read its header values.
#pragma once
#include <cstdint>

int32_t CmdFrameSetShow();
int32_t CmdFrameSetFree();
int32_t CmdFrameSetInfo();
