/*
 * Feeds a CG to libjpeg one row at a time through a small RGB buffer. SaveJpegImage owns the file,
 * the row and the compressor, and releases them whether RunJpegWrite returns normally or by an
 * error jump. The result then decides in CloseImageOutput whether the file stays.
 */
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "graphics/cg_record.h"
#include "image/image_writer.h"
#include "image/image_writer_file.h"
#include "image/jpeg_error_exit.h"

namespace {

// All libjpeg calls of a write. An error exit jumps back here; nothing in this frame has a
// destructor. `row` holds width * 3 bytes.
int RunJpegWrite(j_compress_ptr cinfo, JpegErrorManager* err, FILE* file, const CgRecord* record, int32_t quality,
                 JSAMPLE* row) {
  // Marked before jpeg_create_compress, since that call can already take the error exit.
  if (setjmp(err->jump)) return -2;
  jpeg_create_compress(cinfo);
  jpeg_stdio_dest(cinfo, file);
  cinfo->image_width = static_cast<JDIMENSION>(record->width);
  cinfo->image_height = static_cast<JDIMENSION>(record->height);
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  // Reads in_color_space, so it follows that assignment, and it resets the quantization tables, so
  // the quality comes after.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  const size_t width = static_cast<size_t>(record->width);
  JSAMPROW rows[1] = {row};
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (cinfo->next_scanline < cinfo->image_height) {
    const uint8_t* src = record->pixels + width * 4 * cinfo->next_scanline;
    for (size_t x = 0; x < width; ++x, src += 4) {
      row[x * 3] = src[2];
      row[x * 3 + 1] = src[1];
      row[x * 3 + 2] = src[0];
    }
    jpeg_write_scanlines(cinfo, rows, 1);
  }
  jpeg_finish_compress(cinfo);
  return 0;
}

}  // namespace

int SaveJpegImage(const CgRecord* record, const char* path, int32_t quality) {
  if (!record->pixels || record->width < 0 || record->height < 0) return -3;
  FILE* file = OpenImageOutput(path);
  if (!file) return -1;
  // The extra 3 bytes keep the request above zero for width 0.
  JSAMPLE* row = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(record->width) * 3 + 3));
  int result = -3;
  if (row) {
    jpeg_compress_struct cinfo{};
    JpegErrorManager err{};
    cinfo.err = JpegInitErrorManager(&err);
    result = RunJpegWrite(&cinfo, &err, file, record, quality, row);
    jpeg_destroy_compress(&cinfo);
  }
  std::free(row);
  return CloseImageOutput(file, path, result);
}
