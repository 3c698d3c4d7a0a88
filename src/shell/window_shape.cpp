#include "shell/window_shape.h"

#include <vector>

#include "graphics/cg_record.h"
#include "platform/window_host.h"

int SetWindowRegionFromPicture(const CgRecord* picture) {
  if (!picture || !picture->pixels || picture->width < 1 || picture->height < 1) return -1;
  if (!HostWindowExists(0)) return -1;
  // The runs look at blue, green and red only: the alpha byte never changes the shape.
  std::vector<ShapeRun> runs;
  if (BuildShapeRuns(picture->pixels, picture->width, picture->height, &runs) != 0) return -1;
  return HostWindowSetShape(0, runs.data(), static_cast<int32_t>(runs.size())) == 0 ? 0 : -1;
}

int FlashGameWindow(int32_t index, int32_t timeout_ms, int32_t count) {
  if (!HostWindowExists(index)) return -1;
  HostWindowFlash(index, count, timeout_ms);
  return 0;
}
