// The GL side of the GPU path: the quad's vertex array, the filtering program of the shader level,
// and the frame texture. Needs only a current OpenGL 3.3 core context; every call must run where that
// context is current.
#pragma once
#include <cstdint>

#include "graphics/gpu_quad.h"

struct GlFrameRenderer {
  uint32_t vertex_array = 0, vertex_buffer = 0;
  uint32_t program = 0;
  uint32_t texture = 0;
  int32_t tex_width = 0, tex_height = 0;
  uint8_t level = 0;
  // Uniform locations of the program.
  int32_t u_texture = -1, u_tex_size = -1, u_tex_diff_u = -1, u_pixel_step = -1, u_view_size = -1;
};

// The vertex array and buffer for four vertices of the 84-byte layout, with the coordinate sets of
// `level`. 0, or -1 when GL could not make them.
int GlCreateQuadArray(GlFrameRenderer* r, uint8_t level);
// Compiles and links the filtering program of `level` (3 bicubic, 2 sharpened bilinear). 0, or -1
// when it does not compile or link, or for another level.
int GlCreateEffectProgram(GlFrameRenderer* r, uint8_t level);
// A width x height RGBA8 texture, nearest sampling, clamped at the edges, filled with zeros. 0 or -1.
int GlCreateFrameTexture(GlFrameRenderer* r, int32_t width, int32_t height);
// Copies the top-left width x height B,G,R,A pixels of a picture whose rows are `row_pixels` apart into
// the texture's top-left. 0, or -1 when GL reports an error.
int GlUploadFrame(GlFrameRenderer* r, const void* pixels, int32_t width, int32_t height, int32_t row_pixels);
// The same for rows [first_row, end_row) alone, into the same rows of the texture.
int GlUploadFrameRows(GlFrameRenderer* r, const void* pixels, int32_t width, int32_t first_row, int32_t end_row,
                      int32_t row_pixels);
// Clears framebuffer `framebuffer` (width x height) to opaque black and draws `quad` through the
// program with the texture. 0, or -1 when GL reports an error.
int GlDrawFrame(GlFrameRenderer* r, uint32_t framebuffer, int32_t width, int32_t height, const QuadVertex quad[4]);
// Clears framebuffer `framebuffer` (width x height) to opaque black. 0, or -1 when GL reports an error.
int GlClearFrame(uint32_t framebuffer, int32_t width, int32_t height);
// Deletes the texture (the program and array stay).
void GlReleaseFrameTexture(GlFrameRenderer* r);
// Deletes everything and clears the record.
void GlReleaseRenderer(GlFrameRenderer* r);
