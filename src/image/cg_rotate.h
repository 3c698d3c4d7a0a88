// Turning a CG's image about its centre by whole degrees, keeping the canvas size.
#pragma once
#include <cstdint>

#include "script/object_tree.h"

// Method 11 clears every target pixel whose source position lies outside the source; method 12
// leaves those pixels as the target held them. Other methods write nothing (a new buffer stays
// transparent black). The angle is reduced modulo 360; a negative one turns by angle + 360. The
// rectangle is not used. The output takes the source's size; an output of that size keeps its
// buffer. 0 (also for a source without pixels), or -1 when no buffer could be had (reported).
int RotateCg(ObjectTreeNode* source, ObjectTreeNode* output, int64_t left, int64_t top, int64_t right, int64_t bottom,
             int32_t angle, int32_t to_output, int32_t method);

void RotateMethod11(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t angle);
void RotateMethod12(uint8_t* dst, const uint8_t* src, int32_t w, int32_t h, int32_t angle);
