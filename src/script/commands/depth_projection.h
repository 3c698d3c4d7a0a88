// The depth projection command (command table slot 47): places a point by a depth-dependent scale
// computed from an integer and a double array, and writes two coordinates and two percentages back
// into elements 31 to 34 of the double array.
#pragma once
#include <cstdint>

constexpr int kDepthIntInputs = 8;     // elements 0..7 of the integer array (1, 2, 4..7 used)
constexpr int kDepthFloatInputs = 28;  // elements 0..27 of the double array (3..27 used)
constexpr int kDepthFirstOutput = 31;  // outputs go to elements 31..34
constexpr int kDepthOutputs = 4;

// The computation itself, on plain values.
void ComputeDepthProjection(const int64_t a[kDepthIntInputs], const double b[kDepthFloatInputs],
                            double out[kDepthOutputs]);

int32_t CmdDepthProjection();
