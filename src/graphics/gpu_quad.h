// The quad that shows the main window's picture on the GPU path: its 84-byte vertices with the tap
// positions the filtering effect reads, where it stands in the output, and how much of the picture
// the texture upload copies.
#pragma once
#include <cstdint>

// One pre-transformed vertex: position in output pixels (top-left origin), rhw 1, colour, and the
// texture-coordinate sets of the shader level.
struct QuadVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float sets[8][2];
};
static_assert(sizeof(QuadVertex) == 84, "the vertex layout is 84 bytes");

// The texture's corners: the whole texture is spread over the quad, slightly shifted so that texel
// edges never fall exactly on a pixel.
constexpr float kQuadU0 = -0.00001f;
constexpr float kQuadU1 = 0.99999f;

// Writes one vertex: position, rhw 1, colour and the coordinate sets of `level` for texture position
// (u, v) of a tex_width x tex_height texture (level 3: eight sets, level 2: four, others: none).
void FillQuadVertex(QuadVertex* vertex, uint32_t colour, float x, float y, float z, float u, float v, uint8_t level,
                    int32_t tex_width, int32_t tex_height);

// What the placement depends on.
struct QuadView {
  int32_t logical_width, logical_height;  // the main window's picture
  int32_t tex_width, tex_height;          // the frame texture
  int32_t draw_width, draw_height;        // the picture's size on screen
  int32_t output_width, output_height;    // the client area
  bool letterboxed;                       // full screen or maximised
  uint8_t fit_mode;                       // 0 centred, 1 fit width, 2 fit height, 3 stretch
};
// Top-left corner and size of the quad in output pixels; a zero size draws nothing.
struct QuadPlacement {
  double x0, y0, width, height;
  bool Empty() const { return width <= 0 || height <= 0; }
};
// Windowed: at the origin, scaled by draw size / logical size (the texture's size on an axis whose
// logical side is 0). Letterboxed: by the fit mode; other modes, and modes that would divide by a
// logical side of 0, draw nothing. The quad covers pixel i when x0 <= i < x0 + width.
QuadPlacement PlaceQuad(const QuadView& view);
// The four vertices in strip order: bottom-left, bottom-right, top-left, top-right, at the edges of
// the pixels the placement covers, with the texture positions the placement gives there (the whole
// texture spread over the placement).
void BuildQuad(QuadVertex out[4], const QuadPlacement& place, uint8_t level, int32_t tex_width, int32_t tex_height);

// The rectangle the upload copies from the picture's top-left: never more than the logical size,
// the texture or the root CG holds (a script may make the root smaller than the logical size).
struct UploadSize {
  int32_t width, height;
  bool Empty() const { return width <= 0 || height <= 0; }
};
UploadSize FrameUploadSize(int32_t logical_width, int32_t logical_height, int32_t tex_width, int32_t tex_height,
                           int32_t root_width, int32_t root_height);
