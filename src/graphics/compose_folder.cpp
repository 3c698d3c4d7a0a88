#include "graphics/compose_folder.h"

#include <algorithm>
#include <cstring>

#include "graphics/blend_tables.h"
#include "graphics/compose_jobs.h"
#include "graphics/compose_plan.h"
#include "graphics/dirty_areas.h"
#include "graphics/pixel_kernels.h"
#include "graphics/pixel_workers.h"
#include "image/cg_record.h"
#include "script/errors/error_report.h"
#include "script/vm/stop_flag.h"

namespace {

bool MaskInForce(const CgRecord* c) { return c->mask_path[0] != '\0' && c->mask_level < 256; }

// Opaque: nothing below it shows through where it lies.
bool OpaqueChild(const CgRecord* c) {
  return c->visible == 1 && c->blend_mode == kBlendNormal && c->opacity == 256 && c->has_alpha == 0 &&
         !MaskInForce(c) && c->pixels != nullptr;
}

bool Covers(const CgRecord* c, const CgRect64& d) {
  return c->x <= d.left && c->y <= d.top && CgFarEdge(c->x, c->width) >= d.right &&
         CgFarEdge(c->y, c->height) >= d.bottom;
}

bool Outside(const CgRecord* c, const CgRect64& d) {
  return c->x > d.right || c->y > d.bottom || CgFarEdge(c->x, c->width) < d.left || CgFarEdge(c->y, c->height) < d.top;
}

// The clipped blit must lie inside both pictures; anything else is not drawn.
bool BlitInside(const CgRecord* dst, const CgRecord* src) {
  const BlitRectRecord& b = BlitRect;
  return b.width >= 1 && b.height >= 1 && b.dst_x >= 0 && b.dst_y >= 0 && b.src_x >= 0 && b.src_y >= 0 &&
         int64_t{b.dst_x} + b.width <= dst->width && int64_t{b.dst_y} + b.height <= dst->height &&
         int64_t{b.src_x} + b.width <= src->width && int64_t{b.src_y} + b.height <= src->height;
}

// -1 when the path cannot be resolved (reported), else 0 with *mask the mask CG or null.
int FindMaskCg(const CgRecord* child, ObjectTreeNode** mask) {
  char path[kCgTextSize];
  std::memcpy(path, child->mask_path, sizeof(path));
  path[kCgTextSize - 1] = '\0';
  char resolved[kTreePathSize];
  if (ResolveTreePath(resolved, path, CgCurrentDir, 0) < 0) return -1;
  *mask = FindTreeNode(&CgTreeRoot, resolved, 0);
  return 0;
}

}  // namespace

int8_t ComposeCgFolder(ObjectTreeNode* folder, uint8_t nested) {
  CgRecord* r = CgRecordOf(folder);
  if (!r) return 0;
  r->has_alpha = nested ? 0 : 1;
  if (!r->pixels || !r->has_dirty_rect || r->width < 1 || r->height < 1) return 0;
  EnsurePixelTables();
  InstallComposeJobs();

  CgRect64& d = r->dirty;
  d.left = std::clamp<int64_t>(d.left, 0, r->width - 1);
  d.right = std::clamp<int64_t>(d.right, 0, r->width - 1);
  d.top = std::clamp<int64_t>(d.top, 0, r->height - 1);
  d.bottom = std::clamp<int64_t>(d.bottom, 0, r->height - 1);
  MergeDirtyRect(folder, 0);
  if (d.left > d.right || d.top > d.bottom) return 0;

  ObjectTreeNode* start = nullptr;
  for (ObjectTreeNode* c = folder->last_child; c; c = c->prev_sibling) {
    const CgRecord* cr = CgRecordOf(c);
    if (cr && OpaqueChild(cr) && Covers(cr, d)) {
      start = c;
      break;
    }
  }
  ComposePlan plan;
  plan.dest = r;
  plan.area = d;
  if (!start) {
    plan.clear = true;
    start = folder->first_child;
  }

  // The children are planned first and drawn in one dispatch. Planning stops at a child that fails,
  // and when an error raised on the way stops the engine (each child's own dispatch would then have
  // drawn nothing more); the children planned before it are drawn either way.
  auto stopped = [] { return StopFlag.load(std::memory_order_relaxed) != 0; };
  int8_t result = 0;
  for (ObjectTreeNode* c = start; c && !stopped(); c = c->next_sibling) {
    CgRecord* cr = CgRecordOf(c);
    if (!cr) continue;
    if (c->is_folder) {
      ComposeCgFolder(c, 1);
      if (stopped()) break;
    }
    const int32_t opacity = EffectiveOpacity(cr);
    if (cr->visible == 0 || opacity == 0 || (cr->mask_path[0] && cr->mask_level == 0)) continue;
    if (cr->width < 1 || cr->height < 1 || Outside(cr, d)) continue;

    int code = 0;
    if (cr->x < d.left) code |= kOverlapLeft;
    if (cr->y < d.top) code |= kOverlapTop;
    if (CgFarEdge(cr->x, cr->width) > d.right) code |= kOverlapRight;
    if (CgFarEdge(cr->y, cr->height) > d.bottom) code |= kOverlapBottom;
    ClipBlitRect(r, cr, code, 0);

    ObjectTreeNode* mask_node = nullptr;
    if (cr->mask_path[0]) {
      if (FindMaskCg(cr, &mask_node) < 0) {
        result = -1;
        break;
      }
      if (stopped()) break;
    }
    if (!cr->pixels || !BlitInside(r, cr)) continue;

    // A mask CG without pixels is treated as no mask.
    const CgRecord* mask = CgRecordOf(mask_node);
    const bool masked = mask && mask->pixels && cr->mask_level < 256;
    ComposeLayer layer;
    layer.job = PixelWorkerJob{};
    PixelWorkerJob& job = layer.job;
    if (cr->has_alpha == 1) {
      job.job_code = masked ? 104 : 103;
    } else {
      job.job_code = masked ? 102 : 101;
    }
    if (masked) {
      if (mask->width != cr->width || mask->height != cr->height) {
        RaiseScriptErrorF(100310, 1, c->name ? c->name : "", cr->width, cr->height,
                          mask_node->name ? mask_node->name : "", mask->width, mask->height);
        result = -1;
        break;
      }
      layer.weights = static_cast<int32_t>(plan.mask_weights.size());
      BuildMaskWeights(plan.mask_weights.emplace_back().data(), cr->mask_level, cr->mask_softness, opacity);
      job.mask_record = mask;
      job.mask_pixels = mask->pixels;
    }
    job.blit_width = BlitRect.width;
    job.source_x = BlitRect.src_x;
    job.source_y = BlitRect.src_y;
    job.dest_x = BlitRect.dst_x;
    job.dest_y = BlitRect.dst_y;
    job.dest_record = r;
    job.source_record = cr;
    layer.height = BlitRect.height;
    plan.layers.push_back(layer);
  }
  RunComposePlan(plan);
  return result;
}
