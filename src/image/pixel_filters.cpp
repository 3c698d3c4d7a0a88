/*
 * Runs one filter by code on a CG and decides where its pixels go. ApplyPixelFilter clips the
 * rectangle, then either fills a new buffer for the output CG, edits the operand's pixels
 * directly, or replaces them with a rectangle-sized result. RunInPlace and RunIntoResult map the
 * code to a routine. The result is finished before it is installed, so a failed allocation leaves
 * both CGs as they were.
 */
#include "image/pixel_filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/dirty_areas.h"
#include "image/cg_transform_buffer.h"
#include "platform/charged_block.h"

namespace {

// Threshold and fills change a CG-sized buffer in place.
bool WorksInPlace(int32_t code) { return code == kFilterThreshold || (code >= 15 && code <= 17); }

// All codes other than threshold end in FilterFill, where fill_mode and not the code picks the
// kind of fill.
void RunInPlace(int32_t code, uint8_t* pixels, const FilterRect& r, int32_t p, CgRecord* operand, int32_t fill_mode) {
  if (code == kFilterThreshold) {
    FilterThreshold(pixels, r, p);
  } else {
    FilterFill(pixels, r, p, operand, fill_mode);
  }
}

// out must hold rw() x rh() pixels, not the size of the CG.
void RunIntoResult(int32_t code, uint8_t* out, const CgRecord* operand, const FilterRect& r, int32_t p) {
  const uint8_t* in = operand->pixels;
  switch (code) {
    case kFilterBrightness: FilterBrightness(out, in, r, p); break;
    case kFilterBlur: FilterBlur(out, in, r, p, operand->has_alpha); break;
    case kFilterCopyAll:
    case kFilterCopy: FilterCopy(out, in, r); break;
    case kFilterShuffle: FilterShuffle(out, in, r, p); break;
    case kFilterMirror: FilterMirror(out, in, r); break;
    case kFilterColorBalance: FilterColorBalance(out, in, r, p); break;
    case kFilterMosaic: FilterMosaic(out, in, r, p); break;
    case kFilterNegative: FilterNegative(out, in, r); break;
    case kFilterSaturation: FilterSaturation(out, in, r, p); break;
    case kFilterFlip: FilterFlip(out, in, r); break;
    case kFilterSepia: FilterSepia(out, in, r); break;
    default:
      // No filter of this code: the result stays transparent black.
      break;
  }
}

// Clearing the pointer makes a second call do nothing.
void FreeFrameTable(CgRecord* record) {
  if (!record->frame_table) return;
  for (int i = 0; i < kCgFrameTableSize; ++i) FreeChargedBlock(record->frame_table[i]);
  std::free(record->frame_table);
  record->frame_table = nullptr;
}

// Code 3: the output takes over the operand's display attributes.
void TakeOverAttributes(CgRecord* out, const CgRecord* in) {
  // Pixels and size are not copied here. Operand and output may be one record; then the plain
  // assignments change nothing, and the guarded part must be skipped, as it would free the
  // operand's own frame table.
  out->visible = in->visible;
  out->opacity = in->opacity;
  out->x = in->x;
  out->y = in->y;
  out->mask_level = in->mask_level;
  out->mask_softness = in->mask_softness;
  out->blend_mode = in->blend_mode;
  out->has_alpha = in->has_alpha;
  if (out != in) {
    std::memcpy(out->mask_path, in->mask_path, sizeof out->mask_path);
    std::memcpy(out->sprite_text, in->sprite_text, sizeof out->sprite_text);
    // The output's own frame records go; the operand keeps its.
    FreeFrameTable(out);
  }
}

}  // namespace

int ApplyPixelFilter(int32_t code, ObjectTreeNode* operand, ObjectTreeNode* output, int64_t x1, int64_t y1, int64_t x2,
                     int64_t y2, int32_t param, int32_t mode, int32_t fill_mode) {
  CgRecord* in = CgRecordOf(operand);
  if (!in || !in->pixels || in->width < 1 || in->height < 1) return 0;
  // Clipping happens in 64 bits, before the casts below: in a CG 100 wide, -5..300 becomes 0..99.
  x1 = std::max<int64_t>(x1, 0);
  y1 = std::max<int64_t>(y1, 0);
  x2 = std::min<int64_t>(x2, in->width - 1);
  y2 = std::min<int64_t>(y2, in->height - 1);
  if (x2 < x1 || y2 < y1) return 0;
  const FilterRect r{static_cast<int32_t>(x1),
                     static_cast<int32_t>(y1),
                     static_cast<int32_t>(x2),
                     static_cast<int32_t>(y2),
                     in->width,
                     in->height};
  // If the output node has no CG record, the call goes on as if there were no output and changes
  // the operand.
  CgRecord* out = mode != 0 ? CgRecordOf(output) : nullptr;

  if (out) {
    const bool whole = WorksInPlace(code);
    const int32_t w = whole ? in->width : r.rw(), h = whole ? in->height : r.rh();
    uint8_t* result = NewCgTransformBuffer(w, h);
    if (!result) return -1;
    if (whole) {
      // Pixels outside the rectangle must survive, so the whole CG is copied before the filter
      // changes its part.
      std::memcpy(result, in->pixels, static_cast<size_t>(w) * h * 4);
      RunInPlace(code, result, r, param, in, fill_mode);
    } else {
      RunIntoResult(code, result, in, r, param);
    }
    // Installed only after the filter has read its input, because output and operand can be the
    // same CG.
    InstallCgTransformBuffer(output, out, result, w, h);
    out->has_alpha = in->has_alpha;
    if (code == kFilterCopyAll) {
      TakeOverAttributes(out, in);
      PropagateCgDirtyRect(output);  // it may have moved
    }
    return 0;
  }

  // No buffer is exchanged on this path, so the change has to be reported here.
  if (WorksInPlace(code)) {
    RunInPlace(code, in->pixels, r, param, in, fill_mode);
    PropagateCgDirtyRect(operand);
    return 0;
  }
  uint8_t* result = NewCgTransformBuffer(r.rw(), r.rh());
  if (!result) return -1;
  RunIntoResult(code, result, in, r, param);
  InstallCgTransformBuffer(operand, in, result, r.rw(), r.rh());
  return 0;
}
