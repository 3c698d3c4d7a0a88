#include "graphics/cpu_present.h"

#include <algorithm>
#include <vector>

#include "graphics/cg_record.h"
#include "graphics/compose_folder.h"
#include "graphics/compose_plan.h"
#include "graphics/cpu_scalers.h"
#include "graphics/dirty_parts.h"
#include "graphics/display_geometry.h"
#include "graphics/gpu_present.h"
#include "graphics/letterbox.h"
#include "graphics/pixel_kernels.h"
#include "graphics/present_settings.h"
#include "graphics/screen_buffer.h"
#include "platform/present.h"
#include "script/vm/stop_flag.h"

std::mutex PresentationLock;
std::atomic<uint8_t> PresentRootsInPlace{0};

namespace {

constexpr int32_t kShownSlots = 4;  // one per game window

// What a window last received 1:1 from a root's pixels. While the window still shows that picture
// (same window, pixels, place and size, and nothing drawn over it since), a change is presented by
// copying only its update rectangle; anything else presents the whole picture again.
struct ShownPicture {
  const void* window = nullptr;
  const uint8_t* pixels = nullptr;
  int32_t x = 0, y = 0, width = 0, height = 0;
  // Shown as it was composed (ComposeWindowRoot), with the root's update rectangle as it then stood:
  // presenting that same change again has nothing to add.
  bool composed = false;
  CgRect64 composed_update{};
};
ShownPicture shown_pictures[kShownSlots];  // under PresentationLock

ShownPicture& ShownOf(int32_t window) { return shown_pictures[static_cast<uint32_t>(window) % kShownSlots]; }

void ForgetShown(int32_t window) { ShownOf(window) = ShownPicture{}; }

// The rectangles of root `r` that changed since its last presentation, inside the picture: the update
// parts when the root has them, else the update rectangle.
void ChangedRects(const CgRecord* r, std::vector<CgRect64>* rects) {
  const int64_t right = r->width - 1, bottom = r->height - 1;
  const int64_t left = std::clamp<int64_t>(r->update.left, 0, right);
  const int64_t top = std::clamp<int64_t>(r->update.top, 0, bottom);
  const CgRect64 update{left, top, std::clamp<int64_t>(r->update.right, left, right),
                        std::clamp<int64_t>(r->update.bottom, top, bottom)};
  if (DirtyPartsSpan(r->update_parts, update)) {
    DisjointDirtyParts(r->update_parts, update, rects);
  } else {
    rects->push_back(update);
  }
}

bool ShowsSame(const ShownPicture& shown, const ShownPicture& now) {
  return now.window != nullptr && shown.window == now.window && shown.pixels == now.pixels && shown.x == now.x &&
         shown.y == now.y && shown.width == now.width && shown.height == now.height;
}

bool SameRect(const CgRect64& a, const CgRect64& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Shows root `r` 1:1 at (x, y) of window `window`: only its changed rectangles when the window still
// shows the root's previous picture there, nothing when that change was shown as it was composed.
void PresentOneToOne(int32_t window, const void* identity, const CgRecord* r, int32_t x, int32_t y) {
  const ShownPicture now{identity, r->pixels, x, y, r->width, r->height};
  ShownPicture& shown = ShownOf(window);
  const bool same = ShowsSame(shown, now);
  if (same && shown.composed && SameRect(shown.composed_update, r->update)) {
    shown.composed = false;
    return;
  }
  std::vector<CgRect64> rects;
  if (same) {
    ChangedRects(r, &rects);
  } else {
    rects.push_back({0, 0, r->width - 1, r->height - 1});
  }
  auto width = [](const CgRect64& c) { return static_cast<int32_t>(c.right - c.left + 1); };
  auto height = [](const CgRect64& c) { return static_cast<int32_t>(c.bottom - c.top + 1); };
  // In place the window reads the root's pixels when it repaints: the copy of the change is saved.
  bool viewed = PresentRootsInPlace.load() != 0 && !rects.empty();
  for (size_t i = 0; viewed && i < rects.size(); ++i) {
    const CgRect64& c = rects[i];
    viewed = PresentView(window, x, y, r->pixels, r->width, r->height, static_cast<int32_t>(c.left),
                         static_cast<int32_t>(c.top), width(c), height(c)) == 0;
  }
  bool shown_well = true;
  for (size_t i = 0; !viewed && shown_well && i < rects.size(); ++i) {
    const CgRect64& c = rects[i];
    const int32_t cx = static_cast<int32_t>(c.left), cy = static_cast<int32_t>(c.top);
    shown_well = PresentPicture(window, x + cx, y + cy, width(c), height(c), r->pixels, r->width, r->height, cx, cy,
                                width(c), height(c)) == 0;
  }
  shown = shown_well ? now : ShownPicture{};
}

// Whether root `r` is shown 1:1 on the CPU in window `window`: every sub-window, and the main window
// in its natural size while the GPU path is not in use.
bool ShownOneToOne(int32_t window, const CgRecord* r, bool fullscreen, bool maximised) {
  if (DisplayGeometry.draw_width <= 0 || DisplayGeometry.draw_height <= 0 || !r->pixels) return false;
  if (window != 0) return true;
  return GpuInUse.load() != 1 && !fullscreen && !maximised && r->width == DisplayGeometry.draw_width &&
         r->height == DisplayGeometry.draw_height;
}

void SendComposedRows(void* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const PresentRowStream& stream = *static_cast<const PresentRowStream*>(ctx);
  stream.send(stream.ctx, x0, y0, x1, y1);
}

bool RunPlanIntoWindow(void* ctx, const PresentRowStream* stream) {
  const ComposePlan& plan = *static_cast<const ComposePlan*>(ctx);
  if (!stream) {
    RunComposePlan(plan, nullptr);
    return false;
  }
  const ComposeRowSink sink{SendComposedRows, const_cast<PresentRowStream*>(stream)};
  return RunComposePlan(plan, &sink);
}

bool UpdateEmpty(const CgRecord* r) {
  const int32_t w = static_cast<int32_t>(r->update.right) - static_cast<int32_t>(r->update.left) + 1;
  const int32_t h = static_cast<int32_t>(r->update.bottom) - static_cast<int32_t>(r->update.top) + 1;
  return w <= 0 || h <= 0;
}

// The picture scaled into the screen buffer at the draw size, then shown at the letterbox offset.
void PresentScaled(int32_t window, const CgRecord* r, bool bilinear, int32_t dw, int32_t dh) {
  ForgetShown(window);
  if (!ScreenBuffer.pixels || ScreenBuffer.size < static_cast<size_t>(dw) * dh * 4) return;
  if (bilinear) {
    const int32_t right = (r->width - 1) * 100, bottom = (r->height - 1) * 100;
    if (CpuFeatureFlags.sse && AllowSse) {
      ScaleBilinearSimdMT(ScreenBuffer.pixels, r->pixels, 0, 0, right, bottom, r->width, r->height, dw * 100, dh * 100);
    } else {
      ScaleBilinear(ScreenBuffer.pixels, r->pixels, 0, 0, right, bottom, r->width, r->height, dw * 100, dh * 100);
    }
  } else {
    ScaleNearestMT(ScreenBuffer.pixels, r->pixels, 0, 0, r->width - 1, r->height - 1, r->width, r->height, dw, dh);
  }
  const int32_t x = LetterboxOffset.x.load(), y = LetterboxOffset.y.load();
  if (PresentRootsInPlace.load() != 0 && PresentView(window, x, y, ScreenBuffer.pixels, dw, dh, 0, 0, dw, dh) == 0)
    return;
  PresentPicture(window, x, y, dw, dh, ScreenBuffer.pixels, dw, dh, 0, 0, dw, dh);
}

// The main window on the GPU path. The GL work runs on the GUI thread, which may itself be waiting for
// PresentationLock in a repaint: the lock is let go first, and the GUI thread serialises the frames.
void PresentOnGpu(std::unique_lock<std::mutex>& lock, const CgRecord* r, bool letterboxed) {
  ForgetShown(0);
  const GpuFrame frame = {r->pixels,
                          r->width,
                          r->height,
                          letterboxed,
                          DisplayGeometry.draw_width,
                          DisplayGeometry.draw_height,
                          DisplayGeometry.output_width,
                          DisplayGeometry.output_height,
                          static_cast<int32_t>(std::clamp<int64_t>(r->update.top, 0, INT32_MAX)),
                          static_cast<int32_t>(std::clamp<int64_t>(r->update.bottom, -1, INT32_MAX))};
  lock.unlock();
  if (PresentFrameD3D(frame) != 0) {
    // CPU drawing for the rest of the run; this frame shows nothing.
    PixelShaderLevel.store(0);
    CpuBilinear.store(1);
    GpuInUse.store(0);
  }
}

}  // namespace

int8_t ComposeWindowRoot(int32_t window, const void* identity, ObjectTreeNode* folder, bool fullscreen,
                         bool maximised) {
  CgRecord* r = CgRecordOf(folder);
  // Planning merges the change into the update rectangle: whether an earlier change still waits to be
  // shown is known only before.
  const bool nothing_waiting = r && UpdateEmpty(r);
  ComposePlan plan;
  const int8_t result = PlanCgFolder(folder, 0, &plan);
  std::vector<PresentSpan> rects;
  int32_t x = 0, y = 0;
  {
    std::lock_guard<std::mutex> lock(PresentationLock);
    if (r) ShownOf(window).composed = false;
    const bool at_once = nothing_waiting && !plan.parts.empty() && plan.dest == r && PresentRootsInPlace.load() != 0 &&
                         StopFlag.load() == 0 && ShownOneToOne(window, r, fullscreen, maximised) &&
                         ShowsSame(ShownOf(window), {identity, r->pixels, static_cast<int32_t>(r->x),
                                                     static_cast<int32_t>(r->y), r->width, r->height});
    if (at_once) {
      x = static_cast<int32_t>(r->x);
      y = static_cast<int32_t>(r->y);
      for (const ComposePart& part : plan.parts) {
        const CgRect64& a = part.area;
        rects.push_back({static_cast<int32_t>(a.left), static_cast<int32_t>(a.top), static_cast<int32_t>(a.right + 1),
                         static_cast<int32_t>(a.bottom + 1)});
      }
    }
  }
  // The window's repaint runs the drawing: no lock is held, since the paint may wait for one.
  if (rects.empty() || PresentViewComposed(window, x, y, r->pixels, r->width, r->height, rects.data(),
                                           static_cast<int32_t>(rects.size()), RunPlanIntoWindow, &plan) != 0) {
    RunComposePlan(plan, nullptr);
    return result;
  }
  std::lock_guard<std::mutex> lock(PresentationLock);
  ShownPicture& shown = ShownOf(window);
  shown.composed = true;
  shown.composed_update = r->update;
  return result;
}

void ForgetShownPicture(int32_t window) {
  std::lock_guard<std::mutex> lock(PresentationLock);
  ForgetShown(window);
}

void PresentWindowImage(int32_t window, const void* identity, CgRecord* r, bool fullscreen, bool maximised) {
  std::unique_lock<std::mutex> lock(PresentationLock);
  const int32_t dw = DisplayGeometry.draw_width, dh = DisplayGeometry.draw_height;
  if (StopFlag.load() != 0 || UpdateEmpty(r)) return;
  if (dw <= 0 || dh <= 0 || !r->pixels) {
    // This change is not shown, so the next one cannot be shown by its update rectangle alone.
    ForgetShown(window);
    return;
  }
  if (window == 0) {
    UpdateLetterboxOffset(fullscreen || maximised, DisplayGeometry.output_width, DisplayGeometry.output_height, dw, dh);
    if (GpuInUse.load() == 1) {
      PresentOnGpu(lock, r, fullscreen || maximised);
      return;
    }
  }
  const int32_t x = static_cast<int32_t>(r->x), y = static_cast<int32_t>(r->y);
  if (ShownOneToOne(window, r, fullscreen, maximised)) {
    PresentOneToOne(window, identity, r, x, y);
  } else if (!fullscreen && !maximised) {
    PresentScaled(window, r, CpuBilinear != 0, dw, dh);
  } else if (maximised && !fullscreen) {
    PresentScaled(window, r, true, dw, dh);
  } else if (ScalingMode != 0) {
    PresentScaled(window, r, CpuBilinear != 0, dw, dh);
  } else {
    // The window system stretches the picture by nearest pixels.
    ForgetShown(window);
    PresentPicture(0, LetterboxOffset.x.load(), LetterboxOffset.y.load(), dw, dh, r->pixels, r->width, r->height, 0, 0,
                   r->width, r->height);
  }
}
