// A folder's composition as planned on the composing thread: the disjoint rectangles to recompose, each
// cleared or not, and the children's blits into them in drawing order, each a composition job record
// with, for a masked child, its own mask weights. Running the plan applies every layer of a rectangle
// to one band of its whole rows after another, the bands spread over the pixel workers and the
// calling thread; each row sees the same kernels in the same order as when the children are drawn one
// by one, so the pixels do not depend on how the rows are split.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "graphics/cg_record.h"
#include "graphics/pixel_workers.h"

struct ComposeLayer {
  PixelWorkerJob job{};  // 101 to 104; its rows are counted from the top of the blit
  int32_t height = 0;    // rows of the blit
  int32_t weights = -1;  // for 102 and 104: the index of its table in ComposePlan::mask_weights
  int32_t part = 0;      // the rectangle of ComposePlan::parts it lies in
};

struct ComposePart {
  CgRect64 area{};     // inside the folder; the parts of one plan do not overlap
  bool clear = false;  // cleared to transparent black before its first layer
};

struct ComposePlan {
  CgRecord* dest = nullptr;
  std::vector<ComposePart> parts;
  std::vector<ComposeLayer> layers;
  std::vector<std::array<int32_t, 256>> mask_weights;
};

// Where finished rows go while they are still in the cache: `rows` is called for each band once every
// layer of it is drawn, with its columns [x0, x1) and rows [y0, y1) of the destination, on the thread
// that drew it (bands of one plan never overlap).
struct ComposeRowSink {
  void (*rows)(void* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void* ctx;
};

// Draws the plan into its destination, each finished band passed to `sink` when there is one. Returns
// when every band is done: true when the plan had bands, so that every row of its parts was passed.
bool RunComposePlan(const ComposePlan& plan, const ComposeRowSink* sink);
