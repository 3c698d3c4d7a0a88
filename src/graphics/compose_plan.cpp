/*
 * Draws a finished plan by cutting its parts into bands of whole rows and handing them to
 * RunPixelBands. Each band is cleared if its part asks for it, then gets the layers of that part
 * in plan order, and last goes to the sink. The bands share the plan read-only, so whatever a band
 * must change is copied first.
 */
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

struct Band {
  int32_t part;
  int64_t y0, y1;  // rows [y0, y1)
};

struct BandRun {
  const ComposePlan* plan;
  const ComposeRowSink* sink;
  std::vector<Band> bands;
};

void RunLayerRows(const ComposePlan& plan, const ComposeLayer& layer, int64_t y0, int64_t y1) {
  // Turns the band's folder rows into rows of the blit. A 50-row blit at dest_y 100 gives rows 0
  // to 27 to band [96, 128) and rows 28 to 49 to band [128, 160).
  const int64_t first = std::max<int64_t>(0, y0 - layer.job.dest_y);
  const int64_t end = std::min<int64_t>(layer.height, y1 - layer.job.dest_y);
  if (first >= end) return;
  // A copy, since other bands read the same layer while this one sets its own row range.
  PixelWorkerJob rows = layer.job;
  rows.first_row = static_cast<int32_t>(first);
  rows.end_row = static_cast<int32_t>(end);
  // Loaded right before the job, as an earlier masked layer may have left its own weights in the
  // table.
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

void RunBand(void* context, int32_t index) {
  const BandRun& run = *static_cast<const BandRun*>(context);
  const ComposePlan& plan = *run.plan;
  const Band& band = run.bands[static_cast<size_t>(index)];
  const ComposePart& part = plan.parts[static_cast<size_t>(band.part)];
  if (part.clear) {
    CgRecord* d = plan.dest;
    // `right` is inclusive: columns 10 to 19 make 10 pixels, or 40 bytes.
    const int32_t nbytes = static_cast<int32_t>((part.area.right - part.area.left + 1) * 4);
    for (int64_t y = band.y0; y < band.y1; ++y) {
      PixelKernels.KernelZeroFill(d->pixels + (y * d->width + part.area.left) * 4, nbytes);
    }
  }
  for (const ComposeLayer& layer : plan.layers) {
    if (layer.part == band.part) RunLayerRows(plan, layer, band.y0, band.y1);
  }
  if (run.sink) {
    run.sink->rows(run.sink->ctx, static_cast<int32_t>(part.area.left), static_cast<int32_t>(band.y0),
                   static_cast<int32_t>(part.area.right + 1), static_cast<int32_t>(band.y1));
  }
}

}  // namespace

bool RunComposePlan(const ComposePlan& plan, const ComposeRowSink* sink) {
  int64_t rows = 0, pixels = 0;
  for (const ComposePart& part : plan.parts) {
    const int64_t part_rows = part.area.bottom - part.area.top + 1;
    if (part_rows <= 0) continue;
    rows += part_rows;
    // Clearing and every blit count separately, so overlapping layers add up to the work to be
    // done, not the area covered.
    if (part.clear) pixels += part_rows * (part.area.right - part.area.left + 1);
  }
  for (const ComposeLayer& layer : plan.layers) pixels += int64_t{layer.job.blit_width} * layer.height;
  if (pixels == 0) return false;
  // One band height for every part, from the rows of all of them.
  const int64_t threads = int64_t{WorkerThreadCount} + 1;
  // With 7 workers, 1080 rows give 1080 / 32 = 33 rows a band; 200 rows would give 6, raised to
  // 16.
  const int64_t band_rows = std::clamp(rows / (threads * kBandsPerThread), kMinBandRows, kMaxBandRows);
  BandRun run{&plan, sink, {}};
  for (size_t p = 0; p < plan.parts.size(); ++p) {
    const CgRect64& a = plan.parts[p].area;
    // Bands never cross parts, and the last one of a part may be shorter.
    for (int64_t y0 = a.top; y0 <= a.bottom; y0 += band_rows) {
      run.bands.push_back({static_cast<int32_t>(p), y0, std::min(a.bottom + 1, y0 + band_rows)});
    }
  }
  RunPixelBands(RunBand, &run, static_cast<int32_t>(run.bands.size()), pixels);
  return true;
}
