/*
 * Splits a cut into the pixels that can be blended in place and the edge pixels whose pair partner
 * fell outside it.
 */
#include "graphics/row_cut.h"

#include <cstdint>

RowCut CutRow(int32_t offset, int32_t count, int32_t whole, const uint8_t* dst, bool by_address) {
  const int32_t first_phase =
      by_address ? static_cast<int32_t>((reinterpret_cast<uintptr_t>(dst) >> 2) & 1) : (offset & 1);
  // Phase 0: a pixel that starts a pair; phase 1: one that ends it.
  auto phase = [&](int32_t pixel) { return (first_phase + pixel) & 1; };
  RowCut cut{offset > 0 && phase(0) == 1, 0, 0, false};
  const int32_t first = cut.lead ? 1 : 0, last = count - 1;
  // Offset 1, count 4, whole 8, paired by offset: lead, trail, main 1, count 2.
  cut.trail = last >= first && phase(last) == 0 && offset + last < whole - 1;
  cut.main = first;
  const int32_t end = cut.trail ? last : last + 1;
  cut.count = end > first ? end - first : 0;
  return cut;
}
