// Window shapes from pictures: runs of pixels that are not opaque black.
#include <cstddef>
#include <vector>

#include "platform/window_host.h"

int BuildShapeRuns(const uint8_t* bgra, int32_t width, int32_t height, std::vector<ShapeRun>* runs) {
  runs->clear();
  if (!bgra || width <= 0 || height <= 0) return -1;
  const size_t row_bytes = size_t(width) * 4;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bgra + size_t(y) * row_bytes;
    int32_t x = 0;
    while (x < width) {
      // Black pixels lie outside the shape, whatever their alpha.
      while (x < width && (row[x * 4] | row[x * 4 + 1] | row[x * 4 + 2]) == 0) ++x;
      if (x == width) break;
      const int32_t left = x;
      while (x < width && (row[x * 4] | row[x * 4 + 1] | row[x * 4 + 2]) != 0) ++x;
      if (int32_t(runs->size()) + 1 >= kShapeRunLimit) {
        runs->clear();
        return -1;
      }
      runs->push_back({left, x, y});
    }
  }
  return 0;
}
