#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "image/cg_record.h"
#include "image/image_writer.h"
#include "image/image_writer_file.h"

namespace {

// All libpng calls of a write. A libpng error jumps back here; nothing in this frame has a
// destructor. `opaque_row` (width * 4 bytes) is given for a CG without alpha: its rows are copied
// there with alpha 255, so that the CG itself stays as it is.
int RunPngWrite(png_structp png, png_infop info, FILE* file, const CgRecord* record, int32_t level,
                uint8_t* opaque_row) {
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
  for (int32_t y = 0; y < record->height; ++y) {
    const uint8_t* row = record->pixels + stride * static_cast<size_t>(y);
    if (opaque_row) {
      std::memcpy(opaque_row, row, stride);
      for (size_t i = 3; i < stride; i += 4) opaque_row[i] = 255;
      row = opaque_row;
    }
    png_write_row(png, row);
  }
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
  uint8_t* opaque_row = nullptr;
  if (!record->has_alpha) opaque_row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(record->width) * 4 + 4));
  int result = -3;
  if (png && info && (record->has_alpha || opaque_row)) {
    result = RunPngWrite(png, info, file, record, compression_level, opaque_row);
  }
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  std::free(opaque_row);
  return CloseImageOutput(file, path, result);
}
