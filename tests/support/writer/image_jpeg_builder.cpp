/*
 * Compresses the fixture's samples into memory through libjpeg and returns the bytes. BuildJpeg
 * owns the compressor, error state and output buffer, while Compress makes the calls that can
 * fail, so clean-up follows in one place whichever way Compress ends.
 */
#include "support/writer/image_jpeg_builder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace kxw {

namespace {

// pub must stay the first member, because the error exit casts a pointer to it back to
// BuilderError.
struct BuilderError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the process.
void BuilderErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<BuilderError*>(cinfo->err)->jump, 1); }

bool Compress(jpeg_compress_struct* cinfo, BuilderError* err, const JpegFixture& f, unsigned char** buffer,
              unsigned long* size) {
  // Set before any libjpeg call that could jump here.
  if (setjmp(err->jump)) return false;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, buffer, size);
  cinfo->image_width = f.width;
  cinfo->image_height = f.height;
  cinfo->input_components = f.components;
  cinfo->in_color_space = f.components == 1 ? JCS_GRAYSCALE : f.components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, f.quality, TRUE);
  // Follows jpeg_set_defaults, which picks a colour space itself, and precedes the marker choice,
  // which jpeg_set_colorspace would overwrite.
  if (f.components == 4 && f.ycck) jpeg_set_colorspace(cinfo, JCS_YCCK);
  if (f.components == 4) cinfo->write_Adobe_marker = f.adobe_marker ? TRUE : FALSE;
  if (f.progressive) jpeg_simple_progression(cinfo);
  jpeg_start_compress(cinfo, TRUE);
  const size_t stride = static_cast<size_t>(f.width) * static_cast<size_t>(f.components);
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(f.samples.data() + stride * cinfo->next_scanline);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

std::vector<uint8_t> BuildJpeg(const JpegFixture& f) {
  std::vector<uint8_t> out;
  // Too few samples would make the scanline loop read past the vector.
  if (f.samples.size() < static_cast<size_t>(f.width) * f.height * static_cast<size_t>(f.components)) return out;
  jpeg_compress_struct cinfo{};
  BuilderError err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = BuilderErrorExit;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = Compress(&cinfo, &err, f, &buffer, &size);
  jpeg_destroy_compress(&cinfo);
  if (ok && buffer) out.assign(buffer, buffer + size);
  // jpeg_mem_dest leaves its malloc'ed buffer to the caller.
  std::free(buffer);
  return out;
}

}  // namespace kxw
