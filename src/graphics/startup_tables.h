// Arithmetic tables built once at start-up and read by the row kernels and the blend tables.
#pragma once
#include <cstdint>

// Row r (0..256), column j (0..511): r * (j - 255) / 256, truncated toward zero.
extern int16_t DeltaScaleTable256[257][512];
// Row r (0..256), column j (0..511): r * (j - 255) / 255, truncated toward zero.
extern int16_t DeltaScaleTable255[257][512];
// Row a, column b: a * b / 255, truncated.
extern uint8_t ProductTable255[256][256];

// Builds the three tables; later calls do nothing.
void BuildArithmeticTables();
