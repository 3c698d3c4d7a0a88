/*
 * Scales a rectangle of one CG into its own record or an output CG. ScaleCg checks the request,
 * converts hundredths to whole pixels and chooses a destination buffer; RunScaler then dispatches
 * on the method, and the chosen buffer use decides how the result is put in place. Dirty areas are
 * marked before the output changes, so its old extent is covered too.
 */
#include "image/cg_scale.h"

#include "graphics/box_reduce.h"
#include "graphics/cg_record.h"
#include "graphics/cpu_scalers.h"
#include "graphics/dirty_areas.h"
#include "graphics/pixel_kernels.h"
#include "graphics/present_settings.h"
#include "image/cg_scalers.h"
#include "image/cg_transform_buffer.h"

namespace {

// Rectangle edges the scalers' fixed-point maps can span.
constexpr int64_t kEdgeMin = -kCgMaxSide;
// Exclusive end: with a largest side of 8192, the last accepted edge is 16383.
constexpr int64_t kEdgeEnd = 2 * int64_t{kCgMaxSide};

bool EdgeInRange(int64_t v) { return v >= kEdgeMin && v < kEdgeEnd; }

// Remembers which closing step is due after scaling: a new buffer must be installed, a kept larger
// one needs its record's size reduced, and one of the same size needs nothing more.
enum class BufferUse { kNew, kSameSize, kKeptLarger };

void RunScaler(int32_t method, uint8_t* dst, const CgRecord* src, int32_t x, int32_t y, int32_t r, int32_t b,
               const int32_t hundredths[4], int32_t w, int32_t h, int32_t w100, int32_t h100) {
  const uint8_t* s = src->pixels;
  const int32_t sw = src->width, sh = src->height;
  switch (method) {
    case kScaleNearest: ScaleNearestMT(dst, s, x, y, r, b, sw, sh, w, h); break;
    // Bilinear is the one method given hundredths, so it keeps the fractions of edges and target
    // size that the others lose. The SIMD version needs both CPU support and the setting that
    // allows it.
    case kScaleBilinear:
      if (CpuFeatureFlags.sse != 0 && AllowSse != 0) {
        ScaleBilinearSimdMT(dst, s, hundredths[0], hundredths[1], hundredths[2], hundredths[3], sw, sh, w100, h100);
      } else {
        ScaleBilinear(dst, s, hundredths[0], hundredths[1], hundredths[2], hundredths[3], sw, sh, w100, h100);
      }
      break;
    case kScaleBicubic: ScaleBicubic(dst, s, x, y, r, b, sw, sh, w, h); break;
    case kScaleReduceBilinear4: ScaleReduceBilinear4(dst, s, x, y, r, b, sw, sh, w, h); break;
    case kScaleReduceAverage8: ScaleReduceAverage8(dst, s, x, y, r, b, sw, sh, w, h); break;
    case kScaleReduceAverage4: ScaleReduceAverage4(dst, s, x, y, r, b, sw, sh, w, h); break;
    // This call passes no right or bottom edge, and its size arguments come in a different order
    // from the neighbouring calls.
    case kScaleBoxReduce: BoxReduceMT(dst, s, x, y, sw, w, h, sh); break;
    case kScaleLanczos2: ScaleLanczos2(dst, s, x, y, r, b, sw, sh, w, h); break;
    default:
      // No scaler: the new buffer stays transparent black.
      break;
  }
}

}  // namespace

int ScaleCg(ObjectTreeNode* source, ObjectTreeNode* output, int64_t x, int64_t y, int64_t r, int64_t b,
            int64_t width100, int64_t height100, int32_t to_output, int32_t method) {
  CgRecord* src = CgRecordOf(source);
  if (!src || !src->pixels) return 0;
  // Division truncates toward zero: 250 becomes 2, -150 becomes -1, and -50 becomes 0.
  const int64_t px = x / 100, py = y / 100, pr = r / 100, pb = b / 100;
  const int64_t w = width100 / 100, h = height100 / 100;
  // Edges are inclusive, so pr == px is a valid rectangle one pixel wide.
  if (w < 1 || h < 1 || pr < px || pb < py) return 0;
  if (!EdgeInRange(px) || !EdgeInRange(py) || !EdgeInRange(pr) || !EdgeInRange(pb)) return 0;
  // Hundredths of in-range edges fit in 32 bits; so do target sizes up to the largest CG.
  if (width100 > int64_t{kCgMaxSide} * 100 + 99 || height100 > int64_t{kCgMaxSide} * 100 + 99) {
    // Reached from 819300 hundredths, or 8193 pixels, on either side; 819299 still counts as 8192.
    // No scaler runs and the output's record is not altered here.
    return NewCgTransformBuffer(w, h) ? 0 : -1;
  }

  const CgTransformTarget out = CgTransformTargetOf(source, output, to_output);
  PropagateCgDirtyRect(out.node);
  // The output's buffer can be a destination only when it is separate from the source pixels,
  // since scaling in place would overwrite pixels still to be read.
  const bool into_output = out.record != src && !CgPixelsAlias(src, out.record) && out.record->pixels != nullptr;
  BufferUse use = BufferUse::kNew;
  uint8_t* dst = nullptr;
  if (into_output && out.record->width == w && out.record->height == h) {
    use = BufferUse::kSameSize;
    dst = out.record->pixels;
  } else if (into_output && out.record->keep_buffer == 1 && w < out.record->width && h < out.record->height) {
    // Both sides must be strictly smaller. A flagged 200 x 100 output keeps its buffer for a 150 x
    // 80 target, but a 200 x 80 target gets a new one.
    use = BufferUse::kKeptLarger;
    dst = out.record->pixels;
  } else {
    out.record->has_alpha = src->has_alpha;
    dst = NewCgTransformBuffer(w, h);
    if (!dst) return -1;
  }

  const int32_t hundredths[4] = {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(r),
                                 static_cast<int32_t>(b)};
  RunScaler(method, dst, src, static_cast<int32_t>(px), static_cast<int32_t>(py), static_cast<int32_t>(pr),
            static_cast<int32_t>(pb), hundredths, static_cast<int32_t>(w), static_cast<int32_t>(h),
            static_cast<int32_t>(width100), static_cast<int32_t>(height100));

  switch (use) {
    case BufferUse::kNew:
      // Installed only after scaling, because when a CG is scaled in place the buffer being
      // replaced is the one the scaler reads from.
      InstallCgTransformBuffer(out.node, out.record, dst, static_cast<int32_t>(w), static_cast<int32_t>(h));
      break;
    case BufferUse::kKeptLarger:
      out.record->width = static_cast<int32_t>(w);
      out.record->height = static_cast<int32_t>(h);
      // The earlier call covered the larger old extent; this one runs with the reduced size
      // already in the record.
      PropagateCgDirtyRect(out.node);
      break;
    case BufferUse::kSameSize: break;
  }
  return 0;
}
