/*
 * Decodes a BMP held in memory into the four-byte, top-down pixels of a CG record. DecodeBmp
 * checks the headers, the pixel range and the palette against the data size, and only then gets a
 * buffer, installs it in the record and converts row by row with the step for the depth. LoadBmp
 * does the same for a named file and frees the file's bytes whether or not the decoding worked.
 */
#include "image/bmp_decoder.h"

#include <cstdlib>
#include <cstring>

#include "graphics/cg_record.h"
#include "image/image_pixel_buffer.h"
#include "script/data/le_bytes.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"

namespace {

constexpr size_t kHeadersSize = 54;  // file header and information header; the palette follows
constexpr uint32_t kOpaqueBlack = 0xFF000000;

// Bytes of one file row, and the bytes of it that hold pixels.
size_t RowStride(uint16_t bits, size_t width) {
  switch (bits) {
    // Rows are padded to four bytes: 33 one-bit pixels take (33 + 31) / 32 * 4 = 8 bytes, of which
    // RowPixelBytes counts 5.
    case 1: return (width + 31) / 32 * 4;
    case 4: return (width + 7) / 8 * 4;
    case 8: return (width + 3) & ~size_t{3};
    case 24: return (width * 3 + 3) & ~size_t{3};
    default: return width * 4;
  }
}
size_t RowPixelBytes(uint16_t bits, size_t width) {
  switch (bits) {
    case 1: return (width + 7) / 8;
    case 4: return (width + 1) / 2;
    case 8: return width;
    case 24: return width * 3;
    default: return width * 4;
  }
}

void StorePixel(uint8_t* dst, uint32_t bgra) { std::memcpy(dst, &bgra, 4); }

void DecodeIndexedRow(const uint8_t* src, uint8_t* dst, int32_t width, uint16_t bits, const uint32_t* palette) {
  for (int32_t x = 0; x < width; ++x) {
    uint32_t index;
    if (bits == 1) {
      // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      index = (src[x >> 3] >> (7 - (x & 7))) & 1;
    } else if (bits == 4) {
      index = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
    } else {
      index = src[x];
    }
    StorePixel(dst + static_cast<size_t>(x) * 4, palette[index]);
  }
}

void DecodeRgbRow(const uint8_t* src, uint8_t* dst, int32_t width) {
  for (int32_t x = 0; x < width; ++x, src += 3, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = 255;
  }
}

}  // namespace

int DecodeBmp(const uint8_t* data, size_t size, CgRecord* record, const char* name) {
  // The size test comes first, because the header fields read below reach up to byte 49.
  if (size < kHeadersSize || LoadU16(data) != 0x4D42) return RaiseScriptErrorF(100070, 1, name);
  const uint32_t offset = LoadU32(data + 10);
  if (offset <= 10) return RaiseScriptErrorF(100080, 1, name);
  const int32_t width = static_cast<int32_t>(LoadU32(data + 18));
  const int32_t height = static_cast<int32_t>(LoadU32(data + 22));
  if (width > kCgMaxSide || height > kCgMaxSide || width < 1) return RaiseScriptErrorF(100091, 1, name);
  if (height < 0) return RaiseScriptErrorF(100092, 1, name);
  const uint16_t bits = LoadU16(data + 28);
  const uint32_t compression = LoadU32(data + 30);
  const uint32_t colours_used = LoadU32(data + 46);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return RaiseErrorF(100090, 1, name);
  if ((bits == 4 || bits == 8) && compression != 0) return RaiseErrorF(100090, 1, name);

  const size_t stride = RowStride(bits, static_cast<size_t>(width));
  const size_t row_bytes = RowPixelBytes(bits, static_cast<size_t>(width));
  if (height > 0) {
    // The last row counts only its pixel bytes, so a file that ends without the final padding
    // still passes.
    const uint64_t end = uint64_t{offset} + uint64_t{stride} * static_cast<uint64_t>(height - 1) + row_bytes;
    if (end > size) return RaiseScriptErrorF(100080, 1, name);
  }

  uint32_t palette[256];
  if (bits <= 8) {
    const uint32_t entries = 1u << bits;
    const uint32_t stored = (colours_used == 0 || colours_used > entries) ? entries : colours_used;
    if (kHeadersSize + size_t{stored} * 4 > size) return RaiseScriptErrorF(100080, 1, name);
    // Entries the file does not store become black, so whatever index a pixel holds reads a set
    // entry.
    for (uint32_t i = 0; i < entries; ++i) palette[i] = kOpaqueBlack;
    for (uint32_t i = 0; i < stored; ++i) palette[i] = LoadU32(data + kHeadersSize + i * 4) | kOpaqueBlack;
  }

  uint8_t* pixels = AllocCgPixels(record->pixels, width, height, name);
  if (!pixels) return -1;
  SetCgPixels(record, pixels, width, height);
  // Only this depth keeps the fourth byte from the file; the others store 255 there.
  if (bits == 32) record->has_alpha = 1;

  const size_t cg_stride = static_cast<size_t>(width) * 4;
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* src = data + offset + stride * static_cast<size_t>(r);
    // The file's first row is the bottom one: with height 3, file row 0 goes to picture row 2.
    uint8_t* dst = pixels + cg_stride * static_cast<size_t>(height - 1 - r);
    if (bits == 32) {
      std::memcpy(dst, src, cg_stride);
    } else if (bits == 24) {
      DecodeRgbRow(src, dst, width);
    } else {
      DecodeIndexedRow(src, dst, width, bits, palette);
    }
  }
  return 0;
}

int LoadBmp(FileSource* source, CgRecord* record, const char* name) {
  if (ReadNamedFile(source, name, 1, 0) != 0) return -1;
  const int result = DecodeBmp(source->data, source->size, record, name);
  std::free(source->data);
  // Cleared so that the source does not keep a pointer to freed memory.
  source->data = nullptr;
  return result;
}
