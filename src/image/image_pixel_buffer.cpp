/*
 * Sizes, resizes and recolours the pixel memory of CG records. AllocCgPixels only returns the
 * buffer, so the caller must pass it to SetCgPixels before anything reads the record, whose old
 * pointer may be stale. FillTransparentPixels then works from the installed pointer and size.
 */
#include "image/image_pixel_buffer.h"

#include <string>

#include "graphics/cg_record.h"
#include "platform/charged_block.h"
#include "platform/present.h"
#include "platform/text_sjis.h"
#include "script/errors/error_report.h"

namespace {

const char* SizeNoticeText() {
  static const std::string text = Utf8ToCp932("ＣＧサイズが大きすぎます。X=%d, Y=%d");
  return text.c_str();
}

}  // namespace

uint8_t* AllocCgPixels(uint8_t* old_buffer, int32_t width, int32_t height, const char* name) {
  // Both sides are bounded: every record keeps its width and height within the largest CG.
  if (width > kCgMaxSide || height > kCgMaxSide) {
    ErrorBox("", SizeNoticeText(), width, height);
    RaiseError(100010, 1);
    return nullptr;
  }
  uint8_t* buffer = nullptr;
  if (width >= 0 && height >= 0) {
    // The buffer may move: a window must not go on reading it in place.
    PresentPixelsGone(old_buffer);
    // One spare row and 4 spare bytes: 640 x 480 gives 640 * 4 * 481 + 4 = 1231364. Even a zero
    // side asks for at least 4 bytes, never an empty block.
    const size_t bytes = static_cast<size_t>(width) * 4 * (static_cast<size_t>(height) + 1) + 4;
    buffer = static_cast<uint8_t*>(ResizeChargedBlock(old_buffer, bytes));
  }
  // A negative side also lands here, as it skips the allocation.
  if (!buffer) {
    if (name) {
      RaiseErrorF(104030, 1, name);
    } else {
      RaiseError(100010, 1);
    }
    return nullptr;
  }
  return buffer;
}

void FillTransparentPixels(CgRecord* record) {
  uint8_t* p = record->pixels;
  if (!p || record->width <= 0 || record->height <= 0) return;
  const size_t count = static_cast<size_t>(record->width) * static_cast<size_t>(record->height);
  for (size_t i = 0; i < count; ++i, p += 4) {
    if (p[3] == 0) {
      p[0] = 0x80;
      p[1] = 0x80;
      p[2] = 0x80;
    }
  }
}

void SetCgPixels(CgRecord* record, uint8_t* pixels, int32_t width, int32_t height) {
  record->pixels = pixels;
  record->width = width;
  record->height = height;
}
