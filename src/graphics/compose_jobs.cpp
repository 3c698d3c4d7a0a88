#include "graphics/compose_jobs.h"

#include <algorithm>
#include <mutex>

#include "graphics/blend_rows.h"
#include "graphics/blend_tables.h"
#include "graphics/row_cut.h"

int EffectiveBlendMode(const CgRecord* r) {
  return (r->blend_mode >= 0 && r->blend_mode < kBlendModeCount) ? r->blend_mode : int{kBlendNormal};
}

namespace {

// Rows of a picture lie more than a page apart, where the processor's own prefetch does not follow:
// the rows a few ahead are asked for while this one is blended (about 7% of a moving frame's CPU time).
constexpr int64_t kRowsAhead = 4;

// Inlined: out of line, the compiler takes a function of prefetches alone for one without effect and
// drops its calls.
__attribute__((always_inline)) inline void PrefetchRow(const PixelWorkerJob* job, int64_t k) {
  const uint8_t* src = CgPixelAt(job->source_record, job->source_x, job->source_y + k);
  const uint8_t* dst = CgPixelAt(job->dest_record, job->dest_x, job->dest_y + k);
  const uint8_t* mask = job->mask_pixels
                            ? job->mask_pixels + PixelOffset(job->mask_record->width, job->source_x, job->source_y + k)
                            : nullptr;
  for (int32_t b = 0; b < job->blit_width * 4; b += 64) {
    __builtin_prefetch(src + b, 0);
    __builtin_prefetch(dst + b, 1);
    if (mask) __builtin_prefetch(mask + b, 0);
  }
}

// A blit cut out of a wider one (a changed place of the dirty rectangle) gives each pixel the value
// the wider blit gives it.
template <class Blend>
void ForEachRow(PixelWorkerJob* job, bool pairs_by_address, Blend blend) {
  CgRecord* d = job->dest_record;
  const CgRecord* s = job->source_record;
  const int32_t offset = job->whole_width > 0 ? job->dest_x - job->whole_dest_x : 0;
  const int32_t whole = job->whole_width > 0 ? job->whole_width : job->blit_width;
  const bool cut = offset > 0 || job->blit_width < whole;
  for (int64_t k = job->first_row; k < job->end_row; ++k) {
    if (k + kRowsAhead < job->end_row) PrefetchRow(job, k + kRowsAhead);
    uint8_t* drow = CgPixelAt(d, job->dest_x, job->dest_y + k);
    const uint8_t* srow = CgPixelAt(s, job->source_x, job->source_y + k);
    const uint8_t* mrow = nullptr;
    if (job->mask_pixels) {
      mrow = job->mask_pixels + PixelOffset(job->mask_record->width, job->source_x, job->source_y + k);
    }
    if (cut) {
      BlendCut(CutRow(offset, job->blit_width, whole, drow, pairs_by_address), job->blit_width, blend, drow, srow,
               mrow);
    } else {
      blend(drow, srow, mrow, job->blit_width * 4);
    }
  }
}

}  // namespace

void RunComposeJob101(PixelWorkerJob* job) {
  const CgRecord* s = job->source_record;
  const int32_t op = EffectiveOpacity(s);
  const BlendRowFn fn = BlendRowTable[2 * EffectiveBlendMode(s) + (op >> 8)];
  ForEachRow(job, BlendRowPairsByAddress(reinterpret_cast<const void*>(fn)),
             [&](uint8_t* d, const uint8_t* src, const uint8_t*, int32_t n) { fn(d, src, op, n); });
}

void RunComposeJob102(PixelWorkerJob* job) {
  const CgRecord* s = job->source_record;
  const int32_t op = EffectiveOpacity(s);
  const BlendRowMaskFn fn = BlendRowMaskTable[2 * EffectiveBlendMode(s) + (op >> 8)];
  ForEachRow(job, false, [&](uint8_t* d, const uint8_t* src, const uint8_t* m, int32_t n) {
    fn(d, src, m, s->mask_level, s->mask_softness, n);
  });
}

void RunComposeJob103(PixelWorkerJob* job) {
  const CgRecord* s = job->source_record;
  const int32_t op = EffectiveOpacity(s);
  const BlendRowFn fn = BlendRowAlphaTable[2 * EffectiveBlendMode(s) + (op >> 8)];
  ForEachRow(job, BlendRowPairsByAddress(reinterpret_cast<const void*>(fn)),
             [&](uint8_t* d, const uint8_t* src, const uint8_t*, int32_t n) { fn(d, src, op, n); });
}

void RunComposeJob104(PixelWorkerJob* job) {
  const CgRecord* s = job->source_record;
  const BlendRowMaskFn fn = BlendRowMaskAlphaTable[2 * EffectiveBlendMode(s)];
  ForEachRow(job, false, [&](uint8_t* d, const uint8_t* src, const uint8_t* m, int32_t n) {
    fn(d, src, m, s->mask_level, s->mask_softness, n);
  });
}

void InstallComposeJobs() {
  static std::once_flag once;
  std::call_once(once, [] {
    SetPixelJobRoutine(101, RunComposeJob101);
    SetPixelJobRoutine(102, RunComposeJob102);
    SetPixelJobRoutine(103, RunComposeJob103);
    SetPixelJobRoutine(104, RunComposeJob104);
  });
}
