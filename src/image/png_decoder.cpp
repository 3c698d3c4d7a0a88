#include "image/png_decoder.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "graphics/cg_record.h"
#include "image/image_pixel_buffer.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"

namespace {

enum PngOutcome { kPngDone, kPngLibraryError, kPngTooLarge, kPngNoMemory };

constexpr double kScreenGamma = 2.2;

// Chunks the engine never reads. Skipped unparsed: a thousand compressed text chunks of 8 MB each
// would otherwise make a file of a few megabytes inflate and keep gigabytes of text.
constexpr png_byte kSkippedChunks[] = {'t', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0',
                                       'i', 'T', 'X', 't', '\0', 's', 'P', 'L', 'T', '\0'};

// All libpng calls of a decode. A libpng error jumps back here; nothing in this frame has a
// destructor, and nothing set after the mark is read once it has been jumped to.
PngOutcome RunPngDecode(png_structp png, png_infop info, png_infop end_info, CgRecord* record, const char* name) {
  if (setjmp(png_jmpbuf(png))) return kPngLibraryError;

  // Sizes are judged by the engine's own limit below, whatever libpng's default limits are.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, sizeof(kSkippedChunks) / 5);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, colour_type = 0;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &colour_type, nullptr, nullptr, nullptr);
  if (width > static_cast<png_uint_32>(kCgMaxSide) || height > static_cast<png_uint_32>(kCgMaxSide)) {
    return kPngTooLarge;
  }

  if (colour_type == PNG_COLOR_TYPE_PALETTE || (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) ||
      png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_expand(png);
  }
  if (bit_depth == 16) png_set_strip_16(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (colour_type != PNG_COLOR_TYPE_GRAY_ALPHA && colour_type != PNG_COLOR_TYPE_RGB_ALPHA) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  double file_gamma = 0;
  if (png_get_gAMA(png, info, &file_gamma)) png_set_gamma(png, kScreenGamma, file_gamma);
  // Asked before the info update, so that interlaced files are read pass by pass.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected row layout");

  uint8_t* pixels = AllocCgPixels(record->pixels, static_cast<int32_t>(width), static_cast<int32_t>(height), name);
  if (!pixels) return kPngNoMemory;
  SetCgPixels(record, pixels, static_cast<int32_t>(width), static_cast<int32_t>(height));
  record->has_alpha = (colour_type == PNG_COLOR_TYPE_GRAY_ALPHA || colour_type == PNG_COLOR_TYPE_RGB_ALPHA) ? 1 : 0;

  const size_t stride = static_cast<size_t>(width) * 4;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels + stride * y, nullptr);
  }
  png_read_end(png, end_info);
  return kPngDone;
}

}  // namespace

void PngReadFromMemory(png_structp png, png_bytep destination, png_size_t length) {
  PngMemoryInput* input = static_cast<PngMemoryInput*>(png_get_io_ptr(png));
  if (length > input->size - input->position) png_error(png, "read past the end of the file");
  std::memcpy(destination, input->data + input->position, length);
  input->position += length;
}

int DecodePng(const uint8_t* data, size_t size, CgRecord* record, const char* name) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return RaiseError(100200, 1);
  png_infop info = png_create_info_struct(png);
  png_infop end_info = png_create_info_struct(png);
  if (!info || !end_info) {
    png_destroy_read_struct(&png, info ? &info : nullptr, end_info ? &end_info : nullptr);
    return RaiseError(100200, 1);
  }
  PngMemoryInput input{data, size, 0};
  png_set_read_fn(png, &input, PngReadFromMemory);
  const PngOutcome outcome = RunPngDecode(png, info, end_info, record, name);
  png_destroy_read_struct(&png, &info, &end_info);
  switch (outcome) {
    case kPngDone: return 0;
    case kPngTooLarge: return RaiseScriptErrorF(100091, 1, name);
    case kPngNoMemory: return -1;  // reported by the allocation
    case kPngLibraryError: break;
  }
  return RaiseError(100200, 1);
}

int LoadPng(FileSource* source, CgRecord* record, const char* name) {
  if (ReadNamedFile(source, name, 1, 0) != 0) return -1;
  const int result = DecodePng(source->data, source->size, record, name);
  std::free(source->data);
  source->data = nullptr;
  return result;
}
