#include "graphics/gpu_quad.h"

#include <algorithm>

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
  if (lw <= 0 || lh <= 0) return {};
  if (!q.letterboxed) return {0, 0, tw * q.draw_width / double(lw), th * q.draw_height / double(lh)};
  switch (q.fit_mode) {
    case 0: return {double(ow - lw) / 2, double(oh - lh) / 2, tw, th};
    case 1: return {0, double(oh - lh * ow / lw) / 2, tw * double(ow) / double(lw), th * double(ow) / double(lw)};
    case 2: return {double(ow - lw * oh / lh) / 2, 0, tw * double(oh) / double(lh), th * double(oh) / double(lh)};
    case 3: return {0, 0, tw * double(ow) / double(lw), th * double(oh) / double(lh)};
    default: return {};
  }
}

void BuildQuad(QuadVertex out[4], const QuadPlacement& p, uint8_t level, int32_t tex_width, int32_t tex_height) {
  const float x0 = float(p.x0), y0 = float(p.y0);
  const float x1 = float(p.x0 + p.width), y1 = float(p.y0 + p.height);
  constexpr uint32_t kWhite = 0xFFFFFFFFu;
  FillQuadVertex(&out[0], kWhite, x0, y1, 0, kQuadU0, kQuadU1, level, tex_width, tex_height);
  FillQuadVertex(&out[1], kWhite, x1, y1, 0, kQuadU1, kQuadU1, level, tex_width, tex_height);
  FillQuadVertex(&out[2], kWhite, x0, y0, 0, kQuadU0, kQuadU0, level, tex_width, tex_height);
  FillQuadVertex(&out[3], kWhite, x1, y0, 0, kQuadU1, kQuadU0, level, tex_width, tex_height);
}

UploadSize FrameUploadSize(int32_t logical_width, int32_t logical_height, int32_t tex_width, int32_t tex_height,
                           int32_t root_width, int32_t root_height) {
  const int32_t w = std::min({logical_width, tex_width, root_width});
  const int32_t h = std::min({logical_height, tex_height, root_height});
  return {std::max(w, 0), std::max(h, 0)};
}
