#include "graphics/gpu_quad.h"

#include <algorithm>
#include <cmath>

void FillQuadVertex(QuadVertex* vertex, uint32_t colour, float x, float y, float z, float u, float v, uint8_t level,
                    int32_t tex_width, int32_t tex_height) {
  *vertex = QuadVertex{};
  vertex->x = x;
  vertex->y = y;
  vertex->z = z;
  vertex->rhw = 1.0f;
  vertex->colour = colour;
  if (tex_width <= 0 || tex_height <= 0) return;
  const float du = 1.0f / float(tex_width), dv = 1.0f / float(tex_height);
  if (level == 3) {
    // Rows one above to two below the pixel's texel; the left column and the pixel's column.
    for (int k = 0; k < 4; ++k) {
      const float row = v + float(k - 1) * dv;
      vertex->sets[k][0] = u - du;
      vertex->sets[k][1] = row;
      vertex->sets[4 + k][0] = u;
      vertex->sets[4 + k][1] = row;
    }
  } else if (level == 2) {
    const float taps[4][2] = {{u, v}, {u + du, v}, {u, v + dv}, {u + du, v + dv}};
    for (int k = 0; k < 4; ++k) {
      vertex->sets[k][0] = taps[k][0];
      vertex->sets[k][1] = taps[k][1];
    }
  }
}

QuadPlacement PlaceQuad(const QuadView& q) {
  const int64_t lw = q.logical_width, lh = q.logical_height;
  const int64_t ow = q.output_width, oh = q.output_height;
  const double tw = q.tex_width, th = q.tex_height;
  if (lw < 0 || lh < 0) return {};
  // In a window a logical side of 0 spreads the texture over its own size on that axis.
  if (!q.letterboxed) {
    return {0, 0, lw ? tw * q.draw_width / double(lw) : tw, lh ? th * q.draw_height / double(lh) : th};
  }
  // A fit mode whose quotient has a logical side of 0 as divisor draws nothing.
  switch (q.fit_mode) {
    case 0: return {double(ow - lw) / 2, double(oh - lh) / 2, tw, th};
    case 1:
      if (lw == 0) return {};
      return {0, double(oh - lh * ow / lw) / 2, tw * double(ow) / double(lw), th * double(ow) / double(lw)};
    case 2:
      if (lh == 0) return {};
      return {double(ow - lw * oh / lh) / 2, 0, tw * double(oh) / double(lh), th * double(oh) / double(lh)};
    case 3:
      if (lw == 0 || lh == 0) return {};
      return {0, 0, tw * double(ow) / double(lw), th * double(oh) / double(lh)};
    default: return {};
  }
}

void BuildQuad(QuadVertex out[4], const QuadPlacement& p, uint8_t level, int32_t tex_width, int32_t tex_height) {
  // The placement covers pixel i when x0 <= i < x0 + width (pixel centres on whole coordinates), while
  // GL takes pixel i when its centre i + 0.5 is inside: an edge ending in .5 would gain a column on
  // the left and lose one on the right. The corners go to the edges of the covered pixels, and the
  // texture positions along the same lines, so every pixel still samples where the placement says.
  double x0 = std::ceil(p.x0), y0 = std::ceil(p.y0);
  double x1 = std::ceil(p.x0 + p.width), y1 = std::ceil(p.y0 + p.height);
  if (p.Empty()) {
    x1 = x0;
    y1 = y0;
  }
  const auto along = [](double at, double start, double size) {
    return size > 0 ? float(kQuadU0 + (at - start) / size * (double(kQuadU1) - double(kQuadU0))) : kQuadU0;
  };
  const float u0 = along(x0, p.x0, p.width), u1 = along(x1, p.x0, p.width);
  const float v0 = along(y0, p.y0, p.height), v1 = along(y1, p.y0, p.height);
  constexpr uint32_t kWhite = 0xFFFFFFFFu;
  FillQuadVertex(&out[0], kWhite, float(x0), float(y1), 0, u0, v1, level, tex_width, tex_height);
  FillQuadVertex(&out[1], kWhite, float(x1), float(y1), 0, u1, v1, level, tex_width, tex_height);
  FillQuadVertex(&out[2], kWhite, float(x0), float(y0), 0, u0, v0, level, tex_width, tex_height);
  FillQuadVertex(&out[3], kWhite, float(x1), float(y0), 0, u1, v0, level, tex_width, tex_height);
}

UploadSize FrameUploadSize(int32_t logical_width, int32_t logical_height, int32_t tex_width, int32_t tex_height,
                           int32_t root_width, int32_t root_height) {
  const int32_t w = std::min({logical_width, tex_width, root_width});
  const int32_t h = std::min({logical_height, tex_height, root_height});
  return {std::max(w, 0), std::max(h, 0)};
}
