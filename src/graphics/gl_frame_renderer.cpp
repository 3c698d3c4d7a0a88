#include "graphics/gl_frame_renderer.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <cstddef>
#include <vector>

namespace {

// Output pixels are given top-left based, as the quad's vertices are. The varying is the texture
// position in texels of the pixel's corner rather than its centre (the first tap set moved back by
// half a pixel), so the filtering sees the positions the effect sees. The shift is linear, so doing
// it per vertex gives the same positions as per pixel, with less work in the fragment shader.
constexpr char kVertexShader[] = R"(#version 330 core
layout(location = 0) in vec4 kx_position;
layout(location = 2) in vec2 kx_set0;
uniform vec2 KX_ViewSize;
uniform vec2 KX_TexSize;
uniform vec2 KX_PixelStep;
noperspective out vec2 position;
void main() {
  position = (kx_set0 - 0.5 * KX_PixelStep) * KX_TexSize;
  gl_Position = vec4(kx_position.x / KX_ViewSize.x * 2.0 - 1.0, 1.0 - kx_position.y / KX_ViewSize.y * 2.0, 0.0, 1.0);
}
)";

// Shared head: point taps around a texel. The texture samples nearest and clamps to its edges, so a
// tap at the texel's centre with a constant offset reads the neighbour clamped to the texture, the
// same texel texelFetch would read at a clamped position, for less work on software rasterisers.
constexpr char kFragmentHead[] = R"(#version 330 core
uniform sampler2D KX_Texture;
uniform vec2 KX_TexSize;
noperspective in vec2 position;
out vec4 colour;
vec2 TexelCentre(vec2 texel) { return (texel + 0.5) / KX_TexSize; }
#define KX_TAP(centre, dx, dy) textureLodOffset(KX_Texture, centre, 0.0, ivec2(dx, dy)).rgb
)";

// 4x4 bicubic (Keys, a = -1) over the texels one left of to two right of, and one above to two below,
// the pixel's texel. The position is already one texel left and up (set 0); the effect reaches the
// right two columns through KX_TexDiffU = (2 / width, 0), which is two texels over.
constexpr char kBicubic[] = R"(
uniform vec2 KX_TexDiffU;
vec4 Weights(float t) {
  float t2 = t * t, t3 = t2 * t;
  return vec4(-t + 2.0 * t2 - t3, 1.0 - 2.0 * t2 + t3, t + t2 - t3, -t2 + t3);
}
void main() {
  vec2 b = floor(position);
  vec4 wx = Weights(position.x - b.x), wy = Weights(position.y - b.y);
  vec2 c = TexelCentre(b), r = c + KX_TexDiffU;
#define KX_ROW(dy) (wx.x * KX_TAP(c, 0, dy) + wx.y * KX_TAP(c, 1, dy) + wx.z * KX_TAP(r, 0, dy) + wx.w * KX_TAP(r, 1, dy))
  colour = vec4(wy.x * KX_ROW(0) + wy.y * KX_ROW(1) + wy.z * KX_ROW(2) + wy.w * KX_ROW(3), 1.0);
}
)";

// Bilinear with the transition steepened by SharpN around the middle between texels.
constexpr char kSharpBilinear[] = R"(
uniform vec2 SharpN = vec2(1.25, 1.25);
void main() {
  vec2 b = floor(position);
  vec2 w = clamp((position - b - 0.5) * SharpN + 0.5, 0.0, 1.0);
  vec2 c = TexelCentre(b);
  vec3 top = mix(KX_TAP(c, 0, 0), KX_TAP(c, 1, 0), w.x);
  vec3 bottom = mix(KX_TAP(c, 0, 1), KX_TAP(c, 1, 1), w.x);
  colour = vec4(clamp(mix(top, bottom, w.y), 0.0, 1.0), 1.0);
}
)";

GLuint Compile(GLenum kind, const char* const* parts, GLsizei count) {
  const GLuint s = glCreateShader(kind);
  if (!s) return 0;
  glShaderSource(s, count, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(s);
    return 0;
  }
  return s;
}

bool GlFailed() {
  bool failed = false;
  while (glGetError() != GL_NO_ERROR) failed = true;
  return failed;
}

}  // namespace

int GlCreateQuadArray(GlFrameRenderer* r, uint8_t level) {
  GlFailed();
  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  if (!vao || !vbo) {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    return -1;
  }
  r->vertex_array = vao;
  r->vertex_buffer = vbo;
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(QuadVertex) * 4, nullptr, GL_STREAM_DRAW);
  constexpr GLsizei kStride = sizeof(QuadVertex);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(offsetof(QuadVertex, x)));
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                        reinterpret_cast<void*>(offsetof(QuadVertex, colour)));
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  const int sets = level == 3 ? 8 : level == 2 ? 4 : 1;
  for (int i = 0; i < sets; ++i) {
    const size_t offset = offsetof(QuadVertex, sets) + sizeof(float) * 2 * size_t(i);
    glVertexAttribPointer(GLuint(2 + i), 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(offset));
    glEnableVertexAttribArray(GLuint(2 + i));
  }
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (GlFailed()) {
    GlReleaseRenderer(r);
    return -1;
  }
  return 0;
}

int GlCreateEffectProgram(GlFrameRenderer* r, uint8_t level) {
  if (level != 3 && level != 2) return -1;
  const char* fragment[] = {kFragmentHead, level == 3 ? kBicubic : kSharpBilinear};
  const char* vertex[] = {kVertexShader};
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, 1);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, 2);
  GLuint program = vs && fs ? glCreateProgram() : 0;
  if (program) {
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(program);
      program = 0;
    }
  }
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  if (!program) return -1;
  r->program = program;
  r->level = level;
  r->u_texture = glGetUniformLocation(program, "KX_Texture");
  r->u_tex_size = glGetUniformLocation(program, "KX_TexSize");
  r->u_tex_diff_u = glGetUniformLocation(program, "KX_TexDiffU");
  r->u_pixel_step = glGetUniformLocation(program, "KX_PixelStep");
  r->u_view_size = glGetUniformLocation(program, "KX_ViewSize");
  return 0;
}

int GlCreateFrameTexture(GlFrameRenderer* r, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return -1;
  GlFailed();
  GLuint t = 0;
  glGenTextures(1, &t);
  if (!t) return -1;
  const std::vector<uint8_t> zeros(size_t(width) * size_t(height) * 4, 0);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // The picture's B,G,R,A bytes go in unconverted as R,G,B,A and the swizzle swaps red and blue back
  // when sampling: Mesa copies an RGBA upload straight, while a BGRA one is converted texel by texel.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (GlFailed()) {
    glDeleteTextures(1, &t);
    return -1;
  }
  r->texture = t;
  r->tex_width = width;
  r->tex_height = height;
  return 0;
}

int GlUploadFrame(GlFrameRenderer* r, const void* pixels, int32_t width, int32_t height, int32_t row_pixels) {
  return GlUploadFrameRows(r, pixels, width, 0, height, row_pixels);
}

int GlUploadFrameRows(GlFrameRenderer* r, const void* pixels, int32_t width, int32_t first_row, int32_t end_row,
                      int32_t row_pixels) {
  if (!r->texture || !pixels) return -1;
  if (width <= 0 || first_row >= end_row) return 0;
  if (first_row < 0 || width > r->tex_width || end_row > r->tex_height || row_pixels < width) return -1;
  GlFailed();
  glBindTexture(GL_TEXTURE_2D, r->texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, row_pixels);
  const uint8_t* first = static_cast<const uint8_t*>(pixels) + size_t(first_row) * size_t(row_pixels) * 4;
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first_row, width, end_row - first_row, GL_RGBA, GL_UNSIGNED_BYTE, first);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  return GlFailed() ? -1 : 0;
}

namespace {

void ClearToBlack(uint32_t framebuffer, int32_t width, int32_t height) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

int GlClearFrame(uint32_t framebuffer, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return -1;
  GlFailed();
  ClearToBlack(framebuffer, width, height);
  return GlFailed() ? -1 : 0;
}

int GlDrawFrame(GlFrameRenderer* r, uint32_t framebuffer, int32_t width, int32_t height, const QuadVertex q[4]) {
  if (!r->program || !r->vertex_array || !r->texture || width <= 0 || height <= 0) return -1;
  GlFailed();
  ClearToBlack(framebuffer, width, height);
  // Texture positions per output pixel, from the strip's bottom-left, bottom-right and top-left.
  const float dx = q[1].x - q[0].x, dy = q[0].y - q[2].y;
  if (dx != 0 && dy != 0) {
    glUseProgram(r->program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r->texture);
    glUniform1i(r->u_texture, 0);
    glUniform2f(r->u_tex_size, float(r->tex_width), float(r->tex_height));
    if (r->level == 3) glUniform2f(r->u_tex_diff_u, 2.0f / float(r->tex_width), 0.0f);
    glUniform2f(r->u_pixel_step, (q[1].sets[0][0] - q[0].sets[0][0]) / dx, (q[0].sets[0][1] - q[2].sets[0][1]) / dy);
    glUniform2f(r->u_view_size, float(width), float(height));
    glBindVertexArray(r->vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, r->vertex_buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(QuadVertex) * 4, q);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
  }
  return GlFailed() ? -1 : 0;
}

void GlReleaseFrameTexture(GlFrameRenderer* r) {
  if (r->texture) glDeleteTextures(1, &r->texture);
  r->texture = 0;
  r->tex_width = r->tex_height = 0;
}

namespace {

// The filtering program and the vertex layout it draws with.
void ReleaseEffectObjects(GlFrameRenderer* r) {
  if (r->program) glDeleteProgram(r->program);
  if (r->vertex_array) glDeleteVertexArrays(1, &r->vertex_array);
  if (r->vertex_buffer) glDeleteBuffers(1, &r->vertex_buffer);
}

}  // namespace

void GlReleaseRenderer(GlFrameRenderer* r) {
  GlReleaseFrameTexture(r);
  ReleaseEffectObjects(r);
  *r = GlFrameRenderer{};
}
