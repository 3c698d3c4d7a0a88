/*
 * Builds the padded pixel area in memory, then a 54-byte header, and writes both to the output
 * file. The file is opened only once the memory is ready, so running out of memory leaves an
 * existing file untouched. Write failures go through CloseImageOutput, which removes the partial
 * file.
 */
#include <cstdlib>
#include <cstring>

#include "graphics/cg_record.h"
#include "image/image_writer.h"
#include "image/image_writer_file.h"

namespace {

constexpr size_t kBmpHeaderSize = 54;

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}

}  // namespace

int SaveBmpImage(const CgRecord* record, const char* path) {
  if (!record->pixels || record->width < 0 || record->height < 0) return -3;
  const size_t width = static_cast<size_t>(record->width);
  const size_t height = static_cast<size_t>(record->height);
  // Rounds a row up to a multiple of 4 bytes: width 5 gives (15 + 3) & ~3 = 16.
  const size_t stride = (3 * width + 3) & ~size_t{3};
  const size_t image_bytes = stride * height;
  // The whole pixel area is built first and written with one call; padding stays zero.
  uint8_t* image = static_cast<uint8_t*>(std::calloc(image_bytes ? image_bytes : 1, 1));
  if (!image) return -3;
  for (size_t i = 0; i < height; ++i) {
    // Last row first: with height 3, i = 0 reads row 2. The positive height in the header declares
    // this order.
    const uint8_t* src = record->pixels + (height - 1 - i) * width * 4;
    uint8_t* dst = image + i * stride;
    for (size_t x = 0; x < width; ++x, src += 4, dst += 3) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  }

  uint8_t header[kBmpHeaderSize] = {'B', 'M'};
  PutU32(header + 2, static_cast<uint32_t>(kBmpHeaderSize + image_bytes));
  PutU32(header + 10, kBmpHeaderSize);
  PutU32(header + 14, 40);
  PutU32(header + 18, static_cast<uint32_t>(width));
  PutU32(header + 22, static_cast<uint32_t>(height));
  PutU16(header + 26, 1);
  PutU16(header + 28, 24);

  FILE* file = OpenImageOutput(path);
  if (!file) {
    std::free(image);
    return -1;
  }
  int result = 0;
  // An empty image has image_bytes 0, and fwrite then returns 0, which passes.
  if (std::fwrite(header, 1, kBmpHeaderSize, file) != kBmpHeaderSize ||
      std::fwrite(image, 1, image_bytes, file) != image_bytes) {
    result = -2;
  }
  std::free(image);
  return CloseImageOutput(file, path, result);
}
