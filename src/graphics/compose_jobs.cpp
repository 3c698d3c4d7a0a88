#include "graphics/compose_jobs.h"

#include <algorithm>
#include <mutex>

#include "graphics/blend_tables.h"

int EffectiveBlendMode(const CgRecord* r) {
  return (r->blend_mode >= 0 && r->blend_mode < kBlendModeCount) ? r->blend_mode : int{kBlendNormal};
}

namespace {

template <class Blend>
void ForEachRow(PixelWorkerJob* job, Blend blend) {
  CgRecord* d = job->dest_record;
  const CgRecord* s = job->source_record;
  const int32_t nbytes = job->blit_width * 4;
  for (int64_t k = job->first_row; k < job->end_row; ++k) {
    uint8_t* drow = CgPixelAt(d, job->dest_x, job->dest_y + k);
    const uint8_t* srow = CgPixelAt(s, job->source_x, job->source_y + k);
    const uint8_t* mrow = nullptr;
    if (job->mask_pixels) {
      mrow = job->mask_pixels + PixelOffset(job->mask_record->width, job->source_x, job->source_y + k);
    }
    blend(drow, srow, mrow, nbytes);
  }
}

}  // namespace

void RunComposeJob101(PixelWorkerJob* job) {
  const CgRecord* s = job->source_record;
  const int32_t op = EffectiveOpacity(s);
  const BlendRowFn fn = BlendRowTable[2 * EffectiveBlendMode(s) + (op >> 8)];
  ForEachRow(job, [&](uint8_t* d, const uint8_t* src, const uint8_t*, int32_t n) { fn(d, src, op, n); });
}

void RunComposeJob102(PixelWorkerJob* job) {
  const CgRecord* s = job->source_record;
  const int32_t op = EffectiveOpacity(s);
  const BlendRowMaskFn fn = BlendRowMaskTable[2 * EffectiveBlendMode(s) + (op >> 8)];
  ForEachRow(job, [&](uint8_t* d, const uint8_t* src, const uint8_t* m, int32_t n) {
    fn(d, src, m, s->mask_level, s->mask_softness, n);
  });
}

void RunComposeJob103(PixelWorkerJob* job) {
  const CgRecord* s = job->source_record;
  const int32_t op = EffectiveOpacity(s);
  const BlendRowFn fn = BlendRowAlphaTable[2 * EffectiveBlendMode(s) + (op >> 8)];
  ForEachRow(job, [&](uint8_t* d, const uint8_t* src, const uint8_t*, int32_t n) { fn(d, src, op, n); });
}

void RunComposeJob104(PixelWorkerJob* job) {
  const CgRecord* s = job->source_record;
  const BlendRowMaskFn fn = BlendRowMaskAlphaTable[2 * EffectiveBlendMode(s)];
  ForEachRow(job, [&](uint8_t* d, const uint8_t* src, const uint8_t* m, int32_t n) {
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
