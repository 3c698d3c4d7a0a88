#include "sound/movie_rect.h"

#include <algorithm>
#include <limits>

namespace {

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// v * to / from, truncated; v itself when from is 0.
int64_t Scale(int64_t v, int64_t to, int64_t from) { return from == 0 ? v : v * to / from; }

}  // namespace

MoviePixelRect PictureArea(const MoviePlacementInput& in) {
  int64_t w = in.draw_width, h = in.draw_height;
  if (in.refit) {
    const int64_t ow = in.output_width, oh = in.output_height;
    const int64_t lw = in.logical_width, lh = in.logical_height;
    const double lw_or_one = lw != 0 ? static_cast<double>(lw) : 1.0;
    if (static_cast<double>(oh) > static_cast<double>(ow) * static_cast<double>(lh) / lw_or_one) {
      w = ow;
      if (lw != 0) h = ow * lh / lw;
    } else {
      h = oh;
      if (lh != 0) w = oh * lw / lh;
    }
  }
  const int64_t ox = (static_cast<int64_t>(in.output_width) - w) / 2;
  const int64_t oy = (static_cast<int64_t>(in.output_height) - h) / 2;
  return {Clamp32(ox), Clamp32(oy), Clamp32(w), Clamp32(h)};
}

MoviePixelRect MovieRectInClient(const MoviePlacementInput& in, int32_t x, int32_t y, int32_t width, int32_t height) {
  const MoviePixelRect area = PictureArea(in);
  return {Clamp32(area.x + Scale(x, area.width, in.logical_width)),
          Clamp32(area.y + Scale(y, area.height, in.logical_height)),
          Clamp32(Scale(width, area.width, in.logical_width)), Clamp32(Scale(height, area.height, in.logical_height))};
}
