/*
 * Fills three lookup tables with scaled products, so that their readers need no division; a flag
 * ends later calls at once.
 */
#include "graphics/startup_tables.h"

#include <atomic>

int16_t DeltaScaleTable256[257][512];
int16_t DeltaScaleTable255[257][512];
uint8_t ProductTable255[256][256];

namespace {
std::atomic<bool> tables_built{false};
}

void BuildArithmeticTables() {
  if (tables_built.load(std::memory_order_acquire)) return;
  for (int r = 0; r <= 256; ++r) {
    for (int j = 0; j < 512; ++j) {
      // Row 128, column 0 is -32640: -127 when divided by 256, -128 by 255.
      const int product = r * (j - 255);
      // C++ division truncates toward zero, as the tables are defined.
      DeltaScaleTable256[r][j] = static_cast<int16_t>(product / 256);
      DeltaScaleTable255[r][j] = static_cast<int16_t>(product / 255);
    }
  }
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) ProductTable255[a][b] = static_cast<uint8_t>(a * b / 255);
  }
  // Stored last, so a thread that sees true also sees the filled tables.
  tables_built.store(true, std::memory_order_release);
}
