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
