#include "graphics/compose_folder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/blend_tables.h"
#include "graphics/cg_record.h"
#include "graphics/compose_jobs.h"
#include "graphics/compose_plan.h"
#include "graphics/dirty_areas.h"
#include "graphics/dirty_parts.h"
#include "graphics/pixel_kernels.h"
#include "graphics/pixel_workers.h"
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

// The topmost child drawn opaque over all of `d`: nothing below it shows there. Null when none is.
ObjectTreeNode* TopmostCover(ObjectTreeNode* folder, const CgRect64& d) {
  for (ObjectTreeNode* c = folder->last_child; c; c = c->prev_sibling) {
    const CgRecord* cr = CgRecordOf(c);
    if (cr && OpaqueChild(cr) && Covers(cr, d)) return c;
  }
  return nullptr;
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
  ComposePlan plan;
  const int8_t result = PlanCgFolder(folder, nested, &plan);
  RunComposePlan(plan, nullptr);
  return result;
}

int8_t PlanCgFolder(ObjectTreeNode* folder, uint8_t nested, ComposePlan* out) {
  ComposePlan& plan = *out;
  plan = ComposePlan{};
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

  // The children are walked from the topmost opaque child that covers the dirty rectangle, as a
  // composition of the whole rectangle would walk them (the same nested folders recomposed, the same
  // errors raised), but only the changed places in it are drawn: each of them from the topmost
  // opaque child that covers it.
  ObjectTreeNode* start = TopmostCover(folder, d);
  std::vector<CgRect64> areas;
  if (r->dirty_parts.valid) {
    DisjointDirtyParts(r->dirty_parts, d, &areas);
  } else {
    areas.push_back(d);
  }
  plan.dest = r;
  std::vector<ObjectTreeNode*> part_start(areas.size());
  std::vector<uint8_t> drawing(areas.size());
  for (size_t p = 0; p < areas.size(); ++p) {
    part_start[p] = TopmostCover(folder, areas[p]);
    plan.parts.push_back({areas[p], part_start[p] == nullptr});
    drawing[p] = part_start[p] == nullptr;
  }
  if (!start) start = folder->first_child;

  // The children are planned first and drawn in one dispatch. Planning stops at a child that fails,
  // and when an error raised on the way stops the engine (each child's own dispatch would then have
  // drawn nothing more); the children planned before it are drawn either way.
  auto stopped = [] { return StopFlag.load(std::memory_order_relaxed) != 0; };
  int8_t result = 0;
  for (ObjectTreeNode* c = start; c && !stopped(); c = c->next_sibling) {
    for (size_t p = 0; p < areas.size(); ++p) drawing[p] |= part_start[p] == c;
    CgRecord* cr = CgRecordOf(c);
    if (!cr) continue;
    if (c->is_folder) {
      ComposeCgFolder(c, 1);
      if (stopped()) break;
    }
    const int32_t opacity = EffectiveOpacity(cr);
    if (cr->visible == 0 || opacity == 0 || (cr->mask_path[0] && cr->mask_level == 0)) continue;
    if (cr->width < 1 || cr->height < 1 || Outside(cr, d)) continue;
    ClipBlitRect(r, cr, OverlapCode(cr, d), 0);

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
    job.dest_record = r;
    job.source_record = cr;
    // Cut to a changed place, a blit keeps the pixel pairs of the blit into the whole rectangle.
    job.whole_dest_x = BlitRect.dst_x;
    job.whole_width = BlitRect.width;
    for (size_t p = 0; p < areas.size(); ++p) {
      if (!drawing[p] || Outside(cr, areas[p])) continue;
      const BlitRectRecord blit = ClipBlitTo(areas[p], cr, OverlapCode(cr, areas[p]));
      job.blit_width = blit.width;
      job.source_x = blit.src_x;
      job.source_y = blit.src_y;
      job.dest_x = blit.dst_x;
      job.dest_y = blit.dst_y;
      layer.height = blit.height;
      layer.part = static_cast<int32_t>(p);
      plan.layers.push_back(layer);
    }
  }
  return result;
}
