// The CG set command's image work: loading a named image file, the mask CG's alpha, and resizing.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/cg_record.h"
#include "graphics/compose_folder.h"
#include "graphics/dirty_areas.h"
#include "image/cg_set_command.h"
#include "image/cg_set_command_parts.h"
#include "image/image_load.h"
#include "image/image_pixel_buffer.h"
#include "image/media_locator.h"
#include "platform/text_sjis.h"
#include "script/errors/error_report.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "script/vm/stop_flag.h"

namespace {

// These numbers repeat those in the command's own list, so a change must be made in both places.
enum Keyword : uint8_t { kWidth = 5, kHeight = 6, kImage = 29 };

// The static string is converted once and lives on, which keeps the returned pointer valid after
// the call.
const char* MaskSizeNotice() {
  static const std::string text = Utf8ToCp932("レイヤ画像とマスクレイヤ画像のサイズが異なります。");
  return text.c_str();
}

// Gives 0 for a record without pixels or with a side below 1, so callers can use the count as
// their only check. The sides are widened before multiplying, which keeps the product out of
// 32-bit range limits.
size_t PixelCount(const CgRecord* r) {
  if (!r->pixels || r->width < 1 || r->height < 1) return 0;
  return static_cast<size_t>(r->width) * static_cast<size_t>(r->height);
}

}  // namespace

int LoadCgImage(CgRecord* record, const char* name) {
  if (name[0] == '\0') return LoadCgImageBlank(record);
  FileSource source{};
  char found[kMediaNameSize];
  const int located = LocateMediaFile(&source, found, name, kMediaImage);
  if (located < 0) return -1;
  // Only a negative result is a failure; 1 means the name was found nowhere and yields the blank
  // picture.
  if (located == 1) return LoadCgImageBlank(record);
  return LoadCgImageFromSource(record, &source, found);
}

int ApplyMaskCgAlpha(CgRecord* record, const char* mask_path) {
  char path[kTreePathSize];
  if (ResolveTreePath(path, mask_path, CgCurrentDir, 0) < 0) return -1;
  const CgRecord* mask = CgRecordOf(FindTreeNode(&CgTreeRoot, path, 0));
  if (!mask) return 0;
  if (mask->width != record->width || mask->height != record->height) {
    ErrorBox(nullptr, MaskSizeNotice());
    StopFlag.store(1);
    return -1;
  }
  // The sizes are equal by now, so the counts differ only when one record has no pixels, and the
  // smaller is then 0.
  const size_t count = std::min(PixelCount(record), PixelCount(mask));
  if (count == 0) return 0;
  uint8_t* d = record->pixels;
  const uint8_t* m = mask->pixels;
  // Byte 0 of a mask pixel is its blue and byte 3 of the target its alpha: mask bytes 80, 0, 0,
  // 255 give alpha 80. The mask's own alpha is not used.
  for (size_t i = 0; i < count; ++i) d[i * 4 + 3] = m[i * 4];
  record->has_alpha = 1;
  return 0;
}

int ResizeCgFolder(ObjectTreeNode* node, CgRecord* record) {
  const int32_t old_width = record->width, old_height = record->height;
  // Must run while the record still has its old size, so the area being given up is repainted.
  MarkCgDirtyUpward(node);
  if (ArgGiven(kWidth)) record->width = static_cast<int32_t>(ArgIntValue(kWidth));
  if (ArgGiven(kHeight)) record->height = static_cast<int32_t>(ArgIntValue(kHeight));
  const int32_t w = record->width, h = record->height;
  // A side below 1 is only kept: nothing reads a picture without pixels, and the canvas is made
  // once both sides are set.
  if (w < 1 || h < 1) return 0;
  record->has_dirty_rect = 1;
  record->whole_area_dirty = 1;
  // The corners are inclusive: a width of 640 ends at 639.
  record->dirty = {0, 0, int64_t{w} - 1, int64_t{h} - 1};
  // The old buffer is handed to the allocator and not freed here, unlike in ResizeCgImage.
  uint8_t* canvas = AllocCgPixels(record->pixels, w, h, nullptr);
  if (!canvas) {
    // The old canvas stays; so must the size that fits it.
    record->width = old_width;
    record->height = old_height;
    return -1;
  }
  std::memset(canvas, 0, CgPixelBufferSize(w, h));
  // Canvas and size must both be in the record before the folder is composed again.
  record->pixels = canvas;
  MarkCgDirtyUpward(node);
  ComposeCgFolder(node, 1);
  return 0;
}

int ResizeCgImage(ObjectTreeNode* node, CgRecord* record) {
  // A plain CG is resized only together with a load in the same command, and CmdCgSet has already
  // done that load here.
  if (!ArgGiven(kImage)) return RaiseScriptErrorF(100244, 1, CommandName(kSlotCgSet));
  if (!ArgGiven(kWidth) || !ArgGiven(kHeight)) return RaiseScriptErrorF(100243, 1, CommandName(kSlotCgSet));
  PropagateCgDirtyRect(node);
  const int32_t w = static_cast<int32_t>(ArgIntValue(kWidth));
  const int32_t h = static_cast<int32_t>(ArgIntValue(kHeight));
  // Allocated apart from the old pixels, which are still needed for the copy; on failure the
  // record stays unchanged.
  uint8_t* fresh = AllocCgPixels(nullptr, w, h, nullptr);
  if (!fresh) return -1;
  // One spare row and one spare pixel follow the picture: 2 by 3 pixels take 2 * 4 * 4 + 4 = 36
  // bytes, of which 24 are visible.
  const size_t bytes = static_cast<size_t>(w) * 4 * (static_cast<size_t>(h) + 1) + 4;
  std::memset(fresh, 0, bytes);
  const uint32_t black = 0xFF000000u;
  for (size_t i = 0, n = static_cast<size_t>(w) * static_cast<size_t>(h); i < n; ++i) {
    std::memcpy(fresh + i * 4, &black, 4);
  }
  if (PixelCount(record) > 0) {
    // Only the common top left part is copied. Going from 100x50 to 80x60 copies 80 columns and 50
    // rows, and the 10 rows below stay black.
    const size_t cols = static_cast<size_t>(std::min(record->width, w));
    const int32_t rows = std::min(record->height, h);
    for (int32_t y = 0; y < rows; ++y) {
      // The two buffers have different row lengths, so the copy has to go row by row.
      std::memcpy(fresh + static_cast<size_t>(y) * w * 4, record->pixels + static_cast<size_t>(y) * record->width * 4,
                  cols * 4);
    }
  }
  // The old pixels can go only now, after the copy has read them.
  FreeCgPixels(record->pixels);
  SetCgPixels(record, fresh, w, h);
  PropagateCgDirtyRect(node);
  return 0;
}
