#include "image/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

#include "graphics/cg_record.h"
#include "image/image_pixel_buffer.h"
#include "image/jpeg_error_exit.h"
#include "image/jpeg_memory_source.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"

namespace {

enum JpegOutcome { kJpegDone = 0, kJpegLibraryError = -2, kJpegTooLarge = -3, kJpegNoMemory = -4 };

void LimitScans(j_common_ptr cinfo) {
  j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kJpegMaxScans) {
    cinfo->err->msg_code = JERR_BAD_PROGRESSION;
    (*cinfo->err->error_exit)(cinfo);
  }
}

bool TooLarge(JDIMENSION width, JDIMENSION height) {
  return width > static_cast<JDIMENSION>(kCgMaxSide) || height > static_cast<JDIMENSION>(kCgMaxSide);
}

// All libjpeg calls of a decode. An error exit jumps back here; nothing in this frame has a
// destructor, and nothing set after the mark is read once it has been jumped to.
JpegOutcome RunJpegDecode(j_decompress_ptr cinfo, JpegErrorManager* err, jpeg_progress_mgr* progress,
                          const uint8_t* data, size_t size, CgRecord* record, const char* name) {
  if (setjmp(err->jump)) return kJpegLibraryError;
  jpeg_create_decompress(cinfo);
  JpegSetMemorySource(cinfo, data, size);
  progress->progress_monitor = LimitScans;
  cinfo->progress = progress;
  jpeg_read_header(cinfo, TRUE);
  // Judged before any image-sized memory is taken; the output size is that of the file here.
  if (TooLarge(cinfo->image_width, cinfo->image_height)) return kJpegTooLarge;
  // Colour and grey files are delivered by the library straight as B, G, R, 255 (its vector
  // converters give the same bytes as converting its R, G, B or grey output); CMYK and YCCK files
  // come out as C, M, Y, K and are turned into colour below. Other layouts are refused.
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB: cinfo->out_color_space = JCS_EXT_BGRA; break;
    case JCS_CMYK:
    case JCS_YCCK: cinfo->out_color_space = JCS_CMYK; break;
    default: return kJpegLibraryError;
  }
  jpeg_start_decompress(cinfo);
  const JDIMENSION width = cinfo->output_width;
  const JDIMENSION height = cinfo->output_height;
  if (TooLarge(width, height)) return kJpegTooLarge;
  if (cinfo->output_components != 4) return kJpegLibraryError;

  uint8_t* pixels = AllocCgPixels(record->pixels, static_cast<int32_t>(width), static_cast<int32_t>(height), name);
  if (!pixels) return kJpegNoMemory;
  SetCgPixels(record, pixels, static_cast<int32_t>(width), static_cast<int32_t>(height));

  const size_t stride = static_cast<size_t>(width) * 4;
  while (cinfo->output_scanline < height) {
    JSAMPROW row = pixels + stride * cinfo->output_scanline;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return kJpegLibraryError;
    if (cinfo->out_color_space == JCS_CMYK) JpegCmykRowToBgra(row, width, cinfo->saw_Adobe_marker != 0);
  }
  jpeg_finish_decompress(cinfo);
  return kJpegDone;
}

}  // namespace

void JpegCmykRowToBgra(uint8_t* row, uint32_t width, bool inverted) {
  for (uint32_t x = 0; x < width; ++x, row += 4) {
    uint32_t c = row[0], m = row[1], y = row[2], k = row[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // Now 255 means no ink: each colour is what its ink and the black leave of the light.
    row[0] = static_cast<uint8_t>((y * k + 127) / 255);
    row[1] = static_cast<uint8_t>((m * k + 127) / 255);
    row[2] = static_cast<uint8_t>((c * k + 127) / 255);
    row[3] = 255;
  }
}

int DecodeJpeg(const uint8_t* data, size_t size, CgRecord* record, const char* name) {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err{};
  jpeg_progress_mgr progress{};
  cinfo.err = JpegInitErrorManager(&err);
  const JpegOutcome outcome = RunJpegDecode(&cinfo, &err, &progress, data, size, record, name);
  jpeg_destroy_decompress(&cinfo);
  switch (outcome) {
    case kJpegDone: return 0;
    case kJpegTooLarge: RaiseScriptErrorF(100091, 1, name); return -3;
    case kJpegNoMemory: return -3;
    case kJpegLibraryError: break;
  }
  return -2;
}

int LoadJpeg(FileSource* source, CgRecord* record, const char* name) {
  if (ReadNamedFile(source, name, 1, 0) != 0) return -1;
  const int result = DecodeJpeg(source->data, source->size, record, name);
  std::free(source->data);
  source->data = nullptr;
  return result;
}
