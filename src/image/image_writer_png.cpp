#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "graphics/cg_record.h"
#include "image/image_writer.h"
#include "image/image_writer_file.h"

namespace {

// All libpng calls of a write. A libpng error jumps back here; nothing in this frame has a
// destructor.
int RunPngWrite(png_structp png, png_infop info, FILE* file, const CgRecord* record, int32_t level) {
  if (setjmp(png_jmpbuf(png))) return -2;
  png_init_io(png, file);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(record->width), static_cast<png_uint_32>(record->height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_gAMA(png, info, 1.0 / 2.2);
  png_write_info(png, info);
  png_set_bgr(png);
  const size_t stride = static_cast<size_t>(record->width) * 4;
  for (int32_t y = 0; y < record->height; ++y) png_write_row(png, record->pixels + stride * static_cast<size_t>(y));
  png_write_end(png, nullptr);
  return 0;
}

}  // namespace

int SavePngImage(const CgRecord* record, const char* path, int32_t compression_level) {
  if (!record->pixels || record->width < 0 || record->height < 0) return -3;
  FILE* file = OpenImageOutput(path);
  if (!file) return -1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  int result = -3;
  if (png && info) {
    // A CG without alpha is saved fully opaque, and keeps the opaque alpha bytes itself: scripts
    // reading its pixels afterwards see 255.
    if (!record->has_alpha) {
      const size_t count = static_cast<size_t>(record->width) * static_cast<size_t>(record->height);
      for (size_t i = 0; i < count; ++i) record->pixels[i * 4 + 3] = 255;
    }
    result = RunPngWrite(png, info, file, record, compression_level);
  }
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  return CloseImageOutput(file, path, result);
}
