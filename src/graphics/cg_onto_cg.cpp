#include "graphics/cg_onto_cg.h"

#include <algorithm>
#include <cstring>

#include "graphics/blend_tables.h"
#include "graphics/dirty_areas.h"
#include "graphics/pixel_kernels.h"

namespace {

// Clips `source` at (x, y) in `target`; false when nothing of it lies inside.
bool ClipSource(const CgRecord* target, const CgRecord* source, int32_t x, int32_t y) {
  if (target->width < 1 || target->height < 1 || source->width < 1 || source->height < 1) return false;
  ClipOffsetBlit(target, source, OffsetBlitCode(target, source, x, y), x, y);
  return BlitRect.width > 0 && BlitRect.height > 0;
}

// Calls row(target row, source row, nbytes) for every row of BlitRect.
template <class Row>
void ForEachBlitRow(const CgRecord* target, const CgRecord* source, Row row) {
  const BlitRectRecord b = BlitRect;
  for (int64_t k = 0; k < b.height; ++k) {
    row(CgPixelAt(target, b.dst_x, b.dst_y + k), CgPixelAt(source, b.src_x, b.src_y + k), b.width * 4);
  }
}

// The records of a draw of `source` onto `target` at (x, y). Any target record is marked as holding
// alpha; false when there is nothing to draw (a record or its pixels missing, nothing inside).
bool BeginDraw(ObjectTreeNode* source, ObjectTreeNode* target, int32_t x, int32_t y, const CgRecord** s, CgRecord** t) {
  *s = CgRecordOf(source);
  *t = CgRecordOf(target);
  if (!*s || !*t) return false;
  (*t)->has_alpha = 1;
  return (*s)->pixels && (*t)->pixels && ClipSource(*t, *s, x, y);
}

}  // namespace

int OffsetBlitCode(const CgRecord* target, const CgRecord* source, int32_t x, int32_t y) {
  int code = 0;
  if (int64_t{source->width} + x > target->width) code |= kOverlapRight;
  if (int64_t{source->height} + y > target->height) code |= kOverlapBottom;
  if (x < 0) code |= kOverlapLeft;
  if (y < 0) code |= kOverlapTop;
  return code;
}

void ClipOffsetBlit(const CgRecord* target, const CgRecord* source, int code, int32_t x, int32_t y) {
  int64_t dst_x = x, src_x = 0, width = source->width;
  if (code & kOverlapLeft) {
    dst_x = 0;
    src_x = -int64_t{x};
  }
  if (code & kOverlapRight) width = int64_t{target->width} - x;
  if ((code & kOverlapLeft) && (code & kOverlapRight))
    width = target->width;
  else if (code & kOverlapLeft)
    width = int64_t{x} + source->width;
  int64_t dst_y = y, src_y = 0, height = source->height;
  if (code & kOverlapTop) {
    dst_y = 0;
    src_y = -int64_t{y};
  }
  if (code & kOverlapBottom) height = int64_t{target->height} - y;
  if ((code & kOverlapTop) && (code & kOverlapBottom))
    height = target->height;
  else if (code & kOverlapTop)
    height = int64_t{y} + source->height;
  // Sizes are at most 8192 and offsets 32-bit; a source wholly outside gives a width or height of
  // 0 or less, which the callers take as "nothing to draw".
  BlitRect = {static_cast<int32_t>(std::clamp<int64_t>(src_x, INT32_MIN, INT32_MAX)),
              static_cast<int32_t>(std::clamp<int64_t>(src_y, INT32_MIN, INT32_MAX)),
              static_cast<int32_t>(dst_x),
              static_cast<int32_t>(dst_y),
              static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX)),
              static_cast<int32_t>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX))};
}

int DrawCgOntoCg(ObjectTreeNode* source, ObjectTreeNode* target, int32_t x, int32_t y) {
  const CgRecord* s = CgRecordOf(source);
  CgRecord* t = CgRecordOf(target);
  if (!s || !t) return 0;
  const int32_t opacity = EffectiveOpacity(s);
  if (opacity == 0) return 0;
  t->has_alpha = 1;
  if (!s->pixels || !t->pixels || !ClipSource(t, s, x, y)) return 0;
  EnsurePixelTables();
  ForEachBlitRow(t, s, [&](uint8_t* d, const uint8_t* src, int32_t n) {
    if (opacity == 256) {
      PixelKernels.KernelOver(d, src, n);
    } else {
      PixelKernels.KernelOverOpacity(d, src, opacity, n);
    }
  });
  return 0;
}

int DrawCgOntoCg2(ObjectTreeNode* source, ObjectTreeNode* target, int32_t x, int32_t y) {
  const CgRecord* s;
  CgRecord* t;
  if (!BeginDraw(source, target, x, y, &s, &t)) return 0;
  EnsurePixelTables();
  const int32_t opacity = EffectiveOpacity(s);
  const int32_t k = EffectiveOpacity(t);
  ForEachBlitRow(t, s, [&](uint8_t* d, const uint8_t* src, int32_t n) {
    if (opacity == 256) {
      PixelKernels.KernelOverDestScale(d, src, k, n);
    } else {
      PixelKernels.KernelOverDestScaleOpacity(d, src, k, opacity, n);
    }
  });
  return 0;
}

int DrawCgOntoCg3(ObjectTreeNode* first, ObjectTreeNode* second, ObjectTreeNode* target, int32_t x, int32_t y,
                  int32_t t) {
  const CgRecord* a = CgRecordOf(first);
  const CgRecord* b = CgRecordOf(second);
  CgRecord* out = CgRecordOf(target);
  if (!a || !b || !out) return 0;
  out->has_alpha = 1;
  if (!a->pixels || !b->pixels || !out->pixels || !ClipSource(out, a, x, y)) return 0;
  // The second CG is read at the first one's positions: keep those reads inside its own picture.
  BlitRect.width = static_cast<int32_t>(std::min<int64_t>(BlitRect.width, int64_t{b->width} - BlitRect.src_x));
  BlitRect.height = static_cast<int32_t>(std::min<int64_t>(BlitRect.height, int64_t{b->height} - BlitRect.src_y));
  if (BlitRect.width <= 0 || BlitRect.height <= 0) return 0;
  EnsurePixelTables();
  // Weights below 1 would leave the kernel's range; a negative t fades like t = 0.
  const int32_t weight = std::clamp(t, 0, 255) + 1;
  const BlitRectRecord r = BlitRect;
  for (int64_t k = 0; k < r.height; ++k) {
    uint8_t* row = CgPixelAt(out, r.dst_x, r.dst_y + k);
    PixelKernels.KernelLerp3(row, CgPixelAt(a, r.src_x, r.src_y + k), CgPixelAt(b, r.src_x, r.src_y + k), weight,
                             r.width * 4);
  }
  return 0;
}

int DrawCgOntoCg4(ObjectTreeNode* source, ObjectTreeNode* target, int32_t x, int32_t y) {
  const CgRecord* s;
  CgRecord* t;
  if (!BeginDraw(source, target, x, y, &s, &t)) return 0;
  ForEachBlitRow(t, s, [](uint8_t* d, const uint8_t* src, int32_t n) {
    for (int32_t i = 0; i < n; i += 4) {
      if (std::memcmp(d + i, src + i, 4) == 0) {
        std::memset(d + i, 0, 4);
      } else {
        std::memcpy(d + i, src + i, 4);
      }
    }
  });
  return 0;
}

int DrawCgOntoCg5(ObjectTreeNode* source, ObjectTreeNode* target, int32_t x, int32_t y) {
  const CgRecord* s;
  CgRecord* t;
  if (!BeginDraw(source, target, x, y, &s, &t)) return 0;
  ForEachBlitRow(t, s, [](uint8_t* d, const uint8_t* src, int32_t n) {
    for (int32_t i = 0; i < n; i += 4) {
      if (std::memcmp(d + i, src + i, 4) != 0) std::memset(d + i, 0, 4);
    }
  });
  return 0;
}
