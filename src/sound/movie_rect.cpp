/*
 * Turns a rectangle in logical units into client pixels, then into a child window and the movie's
 * position inside it. PictureArea finds where the picture lies, MovieRectInClient scales the
 * rectangle into that area, and ClipMovieToClient cuts the result to the client. Results depend on
 * the arguments alone.
 */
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
    // True when the output is taller in shape than the logical picture, so the width limits the
    // fit. A logical 800x600 in 1920x1080 fails the test (1080 against 1440): h is 1080, w 1440,
    // and ox below becomes 240.
    if (static_cast<double>(oh) > static_cast<double>(ow) * static_cast<double>(lh) / lw_or_one) {
      w = ow;
      if (lw != 0) h = ow * lh / lw;
    } else {
      h = oh;
      if (lh != 0) w = oh * lw / lh;
    }
  }
  // Negative when the picture is larger than the output, which centres the overflow.
  const int64_t ox = (static_cast<int64_t>(in.output_width) - w) / 2;
  const int64_t oy = (static_cast<int64_t>(in.output_height) - h) / 2;
  return {Clamp32(ox), Clamp32(oy), Clamp32(w), Clamp32(h)};
}

MoviePixelRect MovieRectInClient(const MoviePlacementInput& in, int32_t x, int32_t y, int32_t width, int32_t height) {
  const MoviePixelRect area = PictureArea(in);
  // With that 1440-wide area at 240, x 400 lands on 240 + 720 = 960 and width 400 becomes 720.
  return {Clamp32(area.x + Scale(x, area.width, in.logical_width)),
          Clamp32(area.y + Scale(y, area.height, in.logical_height)),
          Clamp32(Scale(width, area.width, in.logical_width)), Clamp32(Scale(height, area.height, in.logical_height))};
}

namespace {

// How far the view's edges may lie from the window: the media library computes the cut-off part in
// 32-bit arithmetic, a distance times the picture's own size.
constexpr int64_t kViewReach = 65536;

struct Span {
  int64_t start, end;  // [start, end)
};

// The movie's span on one axis cut to [0, limit).
Span Visible(int64_t start, int64_t size, int64_t limit) {
  // A negative size counts as 0, and a span wholly outside collapses to start == end. Start -100,
  // size 300, limit 1920 gives [0, 200).
  return {std::clamp<int64_t>(start, 0, limit), std::clamp<int64_t>(start + std::max<int64_t>(size, 0), 0, limit)};
}

}  // namespace

MovieVideoPlacement ClipMovieToClient(const MoviePixelRect& movie, int32_t client_width, int32_t client_height) {
  const int64_t cw = std::clamp<int32_t>(client_width, 0, kVideoClientLimit);
  const int64_t ch = std::clamp<int32_t>(client_height, 0, kVideoClientLimit);
  const Span h = Visible(movie.x, movie.width, cw);
  const Span v = Visible(movie.y, movie.height, ch);
  MovieVideoPlacement out = {};
  // Also taken for an empty movie or a client side of 0, so the window never gets a zero size.
  if (h.end <= h.start || v.end <= v.start) {
    out.child = {-1, -1, 1, 1};
    out.view = {1, 1, 0, 0, 1, 1};
    return out;
  }
  out.child = {static_cast<int32_t>(h.start), static_cast<int32_t>(v.start), static_cast<int32_t>(h.end - h.start),
               static_cast<int32_t>(v.end - v.start)};
  // The movie relative to the window; each edge within reach of the window.
  const int64_t left = std::max<int64_t>(movie.x - h.start, -kViewReach);
  const int64_t top = std::max<int64_t>(movie.y - v.start, -kViewReach);
  // Widened before adding, as x + width can exceed 32 bits. For the span above, left is -100 and
  // right 200, so the view keeps the full width of 300 in a 200-pixel window.
  const int64_t right = std::min<int64_t>(int64_t{movie.x} + movie.width - h.start, out.child.width + kViewReach);
  const int64_t bottom = std::min<int64_t>(int64_t{movie.y} + movie.height - v.start, out.child.height + kViewReach);
  out.view = {out.child.width,
              out.child.height,
              static_cast<int32_t>(left),
              static_cast<int32_t>(top),
              static_cast<int32_t>(right - left),
              static_cast<int32_t>(bottom - top)};
  return out;
}
