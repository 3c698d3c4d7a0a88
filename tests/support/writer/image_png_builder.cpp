/*
 * Writes a PNG into a vector through libpng callbacks. BuildPng creates the libpng structures and
 * prepares the row bytes, then Write sets header, palette, transparency, gamma and text before any
 * image data goes out. A libpng error jumps back into Write, which reports false, and BuildPng
 * then returns an empty result.
 */
#include "support/writer/image_png_builder.h"

#include <png.h>

#include <csetjmp>

namespace kxw {

// Grey and palette images fall to the default of one channel.
int PngChannels(int colour_type) {
  switch (colour_type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// A vector needs no flushing, but a null callback would make libpng use its own flush, which
// expects a FILE pointer.
void NoFlush(png_structp) {}

// Rows as libpng takes them: one byte per sample below 8 bits (packed by libpng), big-endian
// pairs at 16 bits.
std::vector<uint8_t> RowBytes(const PngFixture& f) {
  const size_t per_pixel = static_cast<size_t>(PngChannels(f.colour_type));
  const size_t bytes_per_sample = f.bit_depth == 16 ? 2 : 1;
  // Sized from the fixture's dimensions, so absent samples become 0 and surplus ones are ignored.
  std::vector<uint8_t> rows(f.width * f.height * per_pixel * bytes_per_sample, 0);
  for (size_t i = 0; i < rows.size() / bytes_per_sample && i < f.samples.size(); ++i) {
    // The high byte goes first: 0x1234 is stored as 0x12, 0x34.
    if (bytes_per_sample == 2) {
      rows[i * 2] = static_cast<uint8_t>(f.samples[i] >> 8);
      rows[i * 2 + 1] = static_cast<uint8_t>(f.samples[i]);
    } else {
      rows[i] = static_cast<uint8_t>(f.samples[i]);
    }
  }
  return rows;
}

bool Write(png_structp png, png_infop info, const PngFixture& f, std::vector<uint8_t>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, f.width, f.height, f.bit_depth, f.colour_type,
               f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (f.colour_type == 3) {
    std::vector<png_color> entries(f.palette.size() / 3);
    for (size_t i = 0; i < entries.size(); ++i) {
      entries[i] = {f.palette[i * 3], f.palette[i * 3 + 1], f.palette[i * 3 + 2]};
    }
    png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    // Palette entries beyond the end of this list stay opaque.
    if (!f.trns_alpha.empty()) {
      png_set_tRNS(png, info, f.trns_alpha.data(), static_cast<int>(f.trns_alpha.size()), nullptr);
    }
  } else if (f.trns_colour) {
    // libpng reads gray for grey images and the other three for RGB, so all can be filled in.
    png_color_16 colour{};
    colour.gray = f.trns_grey;
    colour.red = f.trns_red;
    colour.green = f.trns_green;
    colour.blue = f.trns_blue;
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  if (f.gamma > 0) png_set_gAMA(png, info, f.gamma);
  std::vector<png_text> texts(f.compressed_texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    texts[i].compression = PNG_TEXT_COMPRESSION_zTXt;
    texts[i].key = const_cast<char*>("Comment");
    texts[i].text = const_cast<char*>(f.compressed_texts[i].c_str());
    texts[i].text_length = f.compressed_texts[i].size();
  }
  // Text has to be set before png_write_info to land ahead of the image data.
  if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
  png_write_info(png, info);
  // Makes libpng pack the one-byte samples into 1, 2 or 4 bits.
  if (f.bit_depth < 8) png_set_packing(png);
  // Avoids dividing by zero for a height of 0.
  const size_t stride = rows.size() / (f.height ? f.height : 1);
  std::vector<png_bytep> pointers(f.height);
  for (uint32_t y = 0; y < f.height; ++y) pointers[y] = rows.data() + stride * y;
  // Takes the whole image at once, so libpng runs the interlace passes itself.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<uint8_t> BuildPng(const PngFixture& f) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  // Held here and not in Write, so the rows are still released after an error jump.
  std::vector<uint8_t> rows = RowBytes(f);
  bool ok = false;
  if (info) {
    png_set_write_fn(png, &out, AppendToVector, NoFlush);
    ok = Write(png, info, f, rows);
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  // Drops any bytes written before the failure.
  if (!ok) out.clear();
  return out;
}

}  // namespace kxw
