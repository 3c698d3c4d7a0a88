/*
 * Changes the extent of a CG's picture without scaling it. CropCg finds the box of pixels with
 * alpha and copies it out; ResizeCanvas fills a new buffer with the transparent colour and lays
 * the old picture into it through CopyIntoCanvas. Both choose their target from source, output and
 * mode and mark it dirty before changing it. A new buffer is installed only once it is filled, so
 * the source can still be read when it is also the target.
 */
#include "image/cg_canvas.h"

#include <algorithm>
#include <string>

#include "graphics/cg_record.h"
#include "graphics/dirty_areas.h"
#include "graphics/pixel_kernels.h"
#include "image/cg_transform_buffer.h"
#include "image/image_pixel_buffer.h"
#include "image/pixel_filters.h"
#include "platform/text_sjis.h"
#include "script/errors/error_report.h"

namespace {

const char* BadSizeText() {
  // Static, so the text is converted once and the returned pointer stays valid.
  static const std::string text = Utf8ToCp932("リサイズ後のサイズが不正です。");
  return text.c_str();
}

// The bounding box of the pixels whose alpha is not 0; false when there is none.
bool OpaqueBox(const CgRecord* r, FilterRect* box) {
  // These starting values lie outside the picture, so the first pixel found replaces them all;
  // right stays -1 when there is none.
  int32_t left = r->width, right = -1, top = r->height, bottom = -1;
  for (int32_t y = 0; y < r->height; ++y) {
    const uint8_t* p = CgPixelAt(r, 0, y);
    for (int32_t x = 0; x < r->width; ++x, p += 4) {
      if (p[3] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = y;
    }
  }
  if (right < 0) return false;
  *box = FilterRect{left, top, right, bottom, r->width, r->height};
  return true;
}

}  // namespace

void CopyIntoCanvas(uint8_t* canvas, const uint8_t* src, int64_t x, int64_t y, int32_t src_width, int32_t src_height,
                    int32_t canvas_width, int32_t canvas_height) {
  // A negative position skips source pixels instead: x = -3 with a source 10 wide and a canvas 5
  // wide gives sx 3, dx 0 and w = min(7, 5) = 5.
  const int64_t sx = x < 0 ? -x : 0, sy = y < 0 ? -y : 0;
  const int64_t dx = x < 0 ? 0 : x, dy = y < 0 ? 0 : y;
  const int64_t w = std::min<int64_t>(src_width - sx, canvas_width - dx);
  const int64_t h = std::min<int64_t>(src_height - sy, canvas_height - dy);
  if (w <= 0 || h <= 0) return;
  for (int64_t j = 0; j < h; ++j) {
    PixelKernels.KernelCopy(canvas + ((dy + j) * canvas_width + dx) * 4, src + ((sy + j) * src_width + sx) * 4,
                            static_cast<int32_t>(w * 4));
  }
}

int CropCg(ObjectTreeNode* source, ObjectTreeNode* output, int32_t to_output, int32_t sides) {
  CgRecord* src = CgRecordOf(source);
  if (!src || !src->pixels) return 0;
  const CgTransformTarget out = CgTransformTargetOf(source, output, to_output);
  PropagateCgDirtyRect(out.node);
  FilterRect box;
  if (!OpaqueBox(src, &box)) return 0;
  if (!(sides & kCropTop)) box.y1 = 0;
  if (!(sides & kCropBottom)) box.y2 = src->height - 1;
  if (!(sides & kCropLeft)) box.x1 = 0;
  if (!(sides & kCropRight)) box.x2 = src->width - 1;
  const int32_t w = box.rw(), h = box.rh();
  // The output's own buffer is written directly only if it has the exact size and shares no pixels
  // with the source, which is still being read.
  const bool reuse = out.record != src && !CgPixelsAlias(src, out.record) && out.record->pixels != nullptr &&
                     out.record->width == w && out.record->height == h;
  uint8_t* dst = reuse ? out.record->pixels : NewCgTransformBuffer(w, h);
  if (!dst) return -1;
  out.record->has_alpha = src->has_alpha;
  FilterCopy(dst, src->pixels, box);
  if (!reuse) InstallCgTransformBuffer(out.node, out.record, dst, w, h);
  return 0;
}

int ResizeCanvas(ObjectTreeNode* source, ObjectTreeNode* output, int32_t to_output, int64_t left, int64_t right,
                 int64_t top, int64_t bottom) {
  CgRecord* src = CgRecordOf(source);
  if (!src || !src->pixels) return 0;
  const CgTransformTarget out = CgTransformTargetOf(source, output, to_output);
  PropagateCgDirtyRect(out.node);
  // Margins come from scripts: the sums are kept from wrapping.
  auto clamp_margin = [](int64_t v) { return std::clamp<int64_t>(v, -(int64_t{1} << 40), int64_t{1} << 40); };
  left = clamp_margin(left);
  right = clamp_margin(right);
  top = clamp_margin(top);
  bottom = clamp_margin(bottom);
  // A picture 100 wide with left -10 and right 20 becomes 110 wide; it is then placed at x = -10,
  // which cuts its first ten columns.
  const int64_t w = left + src->width + right, h = top + src->height + bottom;
  if (w < 1 || h < 1) {
    ErrorBox("", BadSizeText());
    return -1;
  }
  uint8_t* dst = NewCgTransformBuffer(w, h);
  if (!dst) return -1;
  PixelKernels.KernelFillPixels(dst, static_cast<int32_t>(w * h * 4), TransparentColor);
  // A positive margin adds transparent area, so the result needs alpha; pure cuts keep the
  // source's flag.
  out.record->has_alpha = left > 0 || right > 0 || top > 0 || bottom > 0 ? 1 : src->has_alpha;
  CopyIntoCanvas(dst, src->pixels, left, top, src->width, src->height, static_cast<int32_t>(w),
                 static_cast<int32_t>(h));
  InstallCgTransformBuffer(out.node, out.record, dst, static_cast<int32_t>(w), static_cast<int32_t>(h));
  return 0;
}
