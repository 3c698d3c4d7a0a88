// The CG operate command: one image operation per call (scaling, rotation, a pixel filter, drawing
// onto another CG, cropping, canvas, copying, swapping), chosen by the first operation keyword
// present in a fixed order.
#pragma once
#include <cstdint>

int32_t CmdCgOperate();
