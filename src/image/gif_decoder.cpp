#include "image/gif_decoder.h"

#include <cstdlib>
#include <cstring>

#include "graphics/cg_record.h"
#include "image/gif_frame.h"
#include "image/gif_input.h"
#include "image/gif_lzw.h"
#include "platform/charged_block.h"
#include "image/image_pixel_buffer.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"

namespace {

constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;

// Values that carry from one image to the next while the file is walked.
struct GifWalk {
  GifInput in;
  uint8_t palette[256 * 3];
  int32_t disposal, transparent, delay, transparent_index, loop_count;
  int32_t frame_count;
  uint64_t indexes_total;
  int32_t screen_w, screen_h;
  uint8_t line[kCgMaxSide];  // a decoded row of an image wider than its part on the screen
};

// Reads one data sub-block (length byte and data) into `out` (256 bytes); its length.
uint8_t ReadSubBlock(GifInput* in, uint8_t* out) {
  const uint8_t length = GifReadByte(in);
  GifReadBytes(in, out, length);
  return length;
}

// Reads sub-blocks up to and including the empty terminator.
void SkipSubBlocks(GifInput* in) {
  for (;;) {
    const uint8_t length = GifReadByte(in);
    if (length == 0) return;
    GifSkipBytes(in, length);
  }
}

bool IsLoopingApplication(const uint8_t* id, uint8_t length) {
  return length == 11 && (std::memcmp(id, "NETSCAPE2.0", 11) == 0 || std::memcmp(id, "ANIMEXTS1.0", 11) == 0);
}

// Every extension is read as its sub-blocks up to the terminator; the graphic control and the
// looping application extension give values for the images that follow.
void ReadExtension(GifWalk* w) {
  const uint8_t label = GifReadByte(&w->in);
  uint8_t block[256];
  if (label == kGraphicControlLabel) {
    const uint8_t length = ReadSubBlock(&w->in, block);
    if (length == 0) return;  // the terminator came at once
    if (length >= 4) {
      w->disposal = (block[0] >> 2) & 7;
      w->transparent = block[0] & 1;
      w->delay = block[1] | (block[2] << 8);
      w->transparent_index = block[3];
    }
  } else if (label == kApplicationLabel) {
    const uint8_t id_length = ReadSubBlock(&w->in, block);
    if (id_length == 0) return;
    if (IsLoopingApplication(block, id_length)) {
      const uint8_t length = ReadSubBlock(&w->in, block);
      if (length == 0) return;
      if (length >= 3 && block[0] == 1) w->loop_count = block[1] | (block[2] << 8);
    }
  }
  SkipSubBlocks(&w->in);
}

void ReadColourTable(GifInput* in, uint8_t* palette, uint8_t flags) {
  GifReadBytes(in, palette, 3 * (size_t{2} << (flags & 7)));
}

// How much of an image from `position` on lies on a screen side.
int32_t OnScreen(int32_t position, int32_t size, int32_t screen) {
  if (position >= screen) return 0;
  return size < screen - position ? size : screen - position;
}

// The row that the k-th decoded row of an image lands on: in order, or in the four passes of an
// interlaced image (rows 0, 8, 16...; 4, 12...; 2, 6...; 1, 3...).
int32_t RowAt(int32_t k, int32_t height, bool interlaced) {
  if (!interlaced) return k;
  static constexpr int32_t kPassStart[4] = {0, 4, 2, 1};
  static constexpr int32_t kPassStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int32_t start = kPassStart[pass], step = kPassStep[pass];
    const int32_t rows = height > start ? (height - start + step - 1) / step : 0;
    if (k < rows) return start + k * step;
    k -= rows;
  }
  return height;
}

// Reads one image into the next frame record. 0, or -1 when the file is refused.
int ReadImage(GifWalk* w, CgRecord* record) {
  const int32_t left = GifReadWord(&w->in);
  const int32_t top = GifReadWord(&w->in);
  const int32_t width = GifReadWord(&w->in);
  const int32_t height = GifReadWord(&w->in);
  const uint8_t flags = GifReadByte(&w->in);
  if (flags & 0x80) ReadColourTable(&w->in, w->palette, flags);

  // Nothing beyond the largest CG can ever be shown; such a frame only claims memory. The images
  // as declared bound the decoding work of a file.
  if (w->frame_count >= kCgFrameTableSize || width > kCgMaxSide || height > kCgMaxSide) return -1;
  w->indexes_total += static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (w->indexes_total > kGifMaxIndexesPerFile) return -1;

  // Only the part on the logical screen can ever be shown, so only that part is kept: a file
  // holds no more than its screen's area per frame.
  int32_t kept_w = OnScreen(left, width, w->screen_w);
  int32_t kept_h = OnScreen(top, height, w->screen_h);
  if (kept_w == 0 || kept_h == 0) kept_w = kept_h = 0;
  const size_t count = static_cast<size_t>(kept_w) * static_cast<size_t>(kept_h);
  uint8_t** slot = &record->frame_table[w->frame_count];
  uint8_t* frame = static_cast<uint8_t*>(ResizeChargedBlock(*slot, count + kGifFrameIndexOffset + kGifFrameSpare));
  if (!frame) return -1;
  *slot = frame;
  ++w->frame_count;

  // Rows the data never reaches keep index 0.
  std::memset(frame, 0, kGifFrameIndexOffset + count);
  GifFrameRecord* h = GifFrameRecordOf(frame);
  h->left = left;
  h->top = top;
  h->width = kept_w;
  h->height = kept_h;
  h->disposal = w->disposal;
  h->transparent = w->transparent;
  h->delay = w->delay;
  h->transparent_index = w->transparent_index;
  h->loop_count = w->loop_count;
  std::memcpy(h->palette, w->palette, sizeof(h->palette));

  GifLzwState* lzw = GifAlloc();
  if (!lzw) return -1;
  if (GifInitLzw(lzw, &w->in, GifReadByte(&w->in)) != 0) {
    GifFree(lzw);
    return -1;
  }
  // Rows are decoded in the file's order until the last kept row is done or the data has ended.
  uint8_t* indexes = GifFrameIndexes(frame);
  const bool interlaced = (flags & 0x40) != 0;
  int32_t kept_left = kept_h;
  for (int32_t k = 0; k < height && kept_left > 0 && !GifLzwDrained(lzw); ++k) {
    const int32_t y = RowAt(k, height, interlaced);
    if (y >= kept_h) {
      GifDecompressLine(lzw, w->line, width);  // only to reach the kept rows after it
      continue;
    }
    uint8_t* row = indexes + static_cast<size_t>(y) * static_cast<size_t>(kept_w);
    if (kept_w == width) {
      GifDecompressLine(lzw, row, width);
    } else {
      GifDecompressLine(lzw, w->line, width);
      std::memcpy(row, w->line, static_cast<size_t>(kept_w));
    }
    --kept_left;
  }
  GifSkipSubBlocks(lzw);
  GifFree(lzw);
  return 0;
}

// The first frame on a canvas of the screen's size (a side may be 0); what it does not cover is
// left transparent.
void PaintFirstFrame(uint8_t* frame, uint8_t* pixels, int32_t screen_w, int32_t screen_h, CgRecord* record) {
  const GifFrameRecord* h = GifFrameRecordOf(frame);
  const uint8_t* indexes = GifFrameIndexes(frame);
  std::memset(pixels, 0, static_cast<size_t>(screen_w) * 4 * static_cast<size_t>(screen_h));
  const int32_t cols = h->left < screen_w ? (h->width < screen_w - h->left ? h->width : screen_w - h->left) : 0;
  const int32_t rows = h->top < screen_h ? (h->height < screen_h - h->top ? h->height : screen_h - h->top) : 0;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* src = indexes + static_cast<size_t>(r) * h->width;
    uint8_t* dst = pixels + (static_cast<size_t>(h->top + r) * screen_w + h->left) * 4;
    for (int32_t c = 0; c < cols; ++c, dst += 4) {
      const uint8_t i = src[c];
      dst[0] = h->palette[i * 3 + 2];
      dst[1] = h->palette[i * 3 + 1];
      dst[2] = h->palette[i * 3];
      dst[3] = (h->transparent && i == h->transparent_index) ? 0 : 255;
    }
  }
  // Only the first frame's transparency flag decides; uncovered pixels stay transparent regardless.
  record->has_alpha = h->transparent ? 1 : 0;
}

}  // namespace

int DecodeGif(const uint8_t* data, size_t size, CgRecord* record, const char* name) {
  GifWalk* w = static_cast<GifWalk*>(std::calloc(1, sizeof(GifWalk)));
  if (!w) return -1;
  w->in = GifInput{data, size, 6};  // the signature is not checked
  w->loop_count = 1;
  const int32_t screen_w = GifReadWord(&w->in);
  const int32_t screen_h = GifReadWord(&w->in);
  w->screen_w = screen_w;
  w->screen_h = screen_h;
  const uint8_t flags = GifReadByte(&w->in);
  GifReadByte(&w->in);  // background index
  GifReadByte(&w->in);  // aspect ratio
  if (flags & 0x80) ReadColourTable(&w->in, w->palette, flags);

  int result = 0;
  if (screen_w > kCgMaxSide || screen_h > kCgMaxSide) {
    RaiseScriptErrorF(100091, 1, name);
    result = -1;
  } else if (!record->frame_table) {
    record->frame_table = static_cast<uint8_t**>(std::calloc(kCgFrameTableSize, sizeof(uint8_t*)));
    if (!record->frame_table) result = -1;
  }

  while (result == 0) {
    const uint8_t block = GifReadByte(&w->in);
    if (block == kTrailer) break;
    if (block == kImageSeparator) {
      result = ReadImage(w, record);
    } else if (block == kExtensionIntroducer) {
      ReadExtension(w);
    } else {
      result = -1;  // an unknown block, or the file ended before its trailer
    }
  }
  if (result == 0 && w->frame_count == 0) result = -1;
  if (result == 0) {
    uint8_t* pixels = AllocCgPixels(record->pixels, screen_w, screen_h, name);
    if (!pixels) {
      result = -1;
    } else {
      SetCgPixels(record, pixels, screen_w, screen_h);
      PaintFirstFrame(record->frame_table[0], pixels, screen_w, screen_h, record);
    }
  }
  std::free(w);
  return result;
}

int LoadGif(FileSource* source, CgRecord* record, const char* name) {
  if (ReadNamedFile(source, name, 1, 0) != 0) return -1;
  const int result = DecodeGif(source->data, source->size, record, name);
  std::free(source->data);
  source->data = nullptr;
  return result;
}
