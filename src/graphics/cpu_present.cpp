#include "graphics/cpu_present.h"

#include "graphics/cpu_scalers.h"
#include "graphics/letterbox.h"
#include "graphics/pixel_kernels.h"
#include "image/cg_record.h"
#include "platform/present.h"
#include "script/vm/stop_flag.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "shell/window_records.h"
#include "shell/window_size.h"

std::mutex PresentationLock;

namespace {

bool UpdateEmpty(const CgRecord* r) {
  const int32_t w = static_cast<int32_t>(r->update.right) - static_cast<int32_t>(r->update.left) + 1;
  const int32_t h = static_cast<int32_t>(r->update.bottom) - static_cast<int32_t>(r->update.top) + 1;
  return w <= 0 || h <= 0;
}

// The picture scaled into the screen buffer at the draw size, then shown at the letterbox offset.
void PresentScaled(WindowRecord* w, const CgRecord* r, bool bilinear, int32_t dw, int32_t dh) {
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
  PresentPicture(w->index, LetterboxOffset.x.load(), LetterboxOffset.y.load(), dw, dh, ScreenBuffer.pixels, dw, dh,
                 0, 0, dw, dh);
}

}  // namespace

int8_t PresentWindow(WindowRecord* w) {
  CgRecord* root = w ? CgRecordOf(w->root_cg) : nullptr;
  if (!w) return static_cast<int8_t>(StopFlag.load());
  if (!w->shown || !root || !root->visible) {
    if (w->drawn) {
      w->drawn = 0;
      // Rows are blacked out to a width rounded past the next multiple of 4, as the DIB rows are.
      PresentFill(w->index, 0, 0, w->logical_width - w->logical_width % 4 + 4, w->logical_height, 0);
    }
  } else if (root->needs_redraw) {
    w->drawn = 1;
    PresentWindowImage(w, root);
  }
  return static_cast<int8_t>(StopFlag.load());
}

void PresentWindowImage(WindowRecord* w, CgRecord* r) {
  std::lock_guard<std::mutex> lock(PresentationLock);
  const int32_t dw = DisplayGeometry.draw_width, dh = DisplayGeometry.draw_height;
  if (StopFlag.load() != 0 || UpdateEmpty(r) || dw <= 0 || dh <= 0 || !r->pixels) return;
  const bool fullscreen = WindowSizeState.fullscreen.load() != 0;
  const bool maximised = WindowSizeState.maximised.load() != 0;
  if (w->index == 0) {
    UpdateLetterboxOffset(fullscreen || maximised, DisplayGeometry.output_width, DisplayGeometry.output_height, dw,
                          dh);
  }
  const int32_t x = static_cast<int32_t>(r->x), y = static_cast<int32_t>(r->y);
  if (w->index != 0) {
    PresentPicture(w->index, x, y, r->width, r->height, r->pixels, r->width, r->height, 0, 0, r->width, r->height);
  } else if (!fullscreen && !maximised) {
    if (r->width == dw && r->height == dh) {
      PresentPicture(0, x, y, dw, dh, r->pixels, r->width, r->height, 0, 0, dw, dh);
    } else {
      PresentScaled(w, r, CpuBilinear != 0, dw, dh);
    }
  } else if (maximised && !fullscreen) {
    PresentScaled(w, r, true, dw, dh);
  } else if (ScalingMode != 0) {
    PresentScaled(w, r, CpuBilinear != 0, dw, dh);
  } else {
    // The window system stretches the picture by nearest pixels.
    PresentPicture(0, LetterboxOffset.x.load(), LetterboxOffset.y.load(), dw, dh, r->pixels, r->width, r->height, 0, 0,
                   r->width, r->height);
  }
}
