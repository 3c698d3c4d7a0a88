#include "graphics/compose_plan.h"

#include <algorithm>
#include <cstring>

#include "graphics/blend_tables.h"
#include "graphics/compose_jobs.h"
#include "graphics/pixel_kernels.h"

namespace {

// Bands of 16 to 64 rows: large enough that the background row is still in the cache when the layers
// above it are blended, small enough that the last band leaves no thread waiting long. Aim at four
// bands per thread so that uneven layers even out.
constexpr int64_t kMinBandRows = 16, kMaxBandRows = 64, kBandsPerThread = 4;

struct BandRun {
  const ComposePlan* plan;
  int64_t band_rows;
};

void RunLayerRows(const ComposePlan& plan, const ComposeLayer& layer, int64_t y0, int64_t y1) {
  const int64_t first = std::max<int64_t>(0, y0 - layer.job.dest_y);
  const int64_t end = std::min<int64_t>(layer.height, y1 - layer.job.dest_y);
  if (first >= end) return;
  PixelWorkerJob rows = layer.job;
  rows.first_row = static_cast<int32_t>(first);
  rows.end_row = static_cast<int32_t>(end);
  if (layer.weights >= 0) {
    std::memcpy(MaskWeightTable, plan.mask_weights[static_cast<size_t>(layer.weights)].data(), sizeof(MaskWeightTable));
  }
  switch (rows.job_code) {
    case 101: RunComposeJob101(&rows); break;
    case 102: RunComposeJob102(&rows); break;
    case 103: RunComposeJob103(&rows); break;
    case 104: RunComposeJob104(&rows); break;
    default: break;
  }
}

void RunBand(void* context, int32_t band) {
  const BandRun& run = *static_cast<const BandRun*>(context);
  const ComposePlan& plan = *run.plan;
  const int64_t y0 = plan.area.top + band * run.band_rows;
  const int64_t y1 = std::min(plan.area.bottom + 1, y0 + run.band_rows);
  if (plan.clear) {
    CgRecord* d = plan.dest;
    const int32_t nbytes = static_cast<int32_t>((plan.area.right - plan.area.left + 1) * 4);
    for (int64_t y = y0; y < y1; ++y) PixelKernels.zero_fill(d->pixels + (y * d->width + plan.area.left) * 4, nbytes);
  }
  for (const ComposeLayer& layer : plan.layers) RunLayerRows(plan, layer, y0, y1);
}

}  // namespace

void RunComposePlan(const ComposePlan& plan) {
  if (!plan.clear && plan.layers.empty()) return;
  const int64_t rows = plan.area.bottom - plan.area.top + 1;
  if (rows <= 0) return;
  int64_t pixels = plan.clear ? rows * (plan.area.right - plan.area.left + 1) : 0;
  for (const ComposeLayer& layer : plan.layers) pixels += int64_t{layer.job.blit_width} * layer.height;
  const int64_t threads = int64_t{WorkerThreadCount} + 1;
  const int64_t band_rows = std::clamp(rows / (threads * kBandsPerThread), kMinBandRows, kMaxBandRows);
  BandRun run{&plan, band_rows};
  RunPixelBands(RunBand, &run, static_cast<int32_t>((rows + band_rows - 1) / band_rows), pixels);
}
