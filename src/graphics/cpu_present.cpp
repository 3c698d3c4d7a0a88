#include "graphics/cpu_present.h"

#include <algorithm>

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

// What a window last received 1:1 from a root's pixels. While the window still shows that picture
// (same window, pixels, place and size, and nothing drawn over it since), a change is presented by
// copying only its update rectangle; anything else presents the whole picture again.
struct ShownPicture {
  void* window = nullptr;
  const uint8_t* pixels = nullptr;
  int32_t x = 0, y = 0, width = 0, height = 0;
};
ShownPicture shown_pictures[kWindowCount];  // under PresentationLock

ShownPicture& ShownOf(const WindowRecord* w) { return shown_pictures[static_cast<size_t>(w->index) % kWindowCount]; }

void ForgetShown(const WindowRecord* w) { ShownOf(w) = ShownPicture{}; }

// Shows root `r` 1:1 at (x, y) of window `w`: only its update rectangle when the window still shows
// the root's previous picture there.
void PresentOneToOne(const WindowRecord* w, const CgRecord* r, int32_t x, int32_t y) {
  const ShownPicture now{w->window_handle.load(), r->pixels, x, y, r->width, r->height};
  ShownPicture& shown = ShownOf(w);
  const bool same = shown.window == now.window && shown.pixels == now.pixels && shown.x == x && shown.y == y &&
                    shown.width == now.width && shown.height == now.height;
  int32_t left = 0, top = 0, right = r->width - 1, bottom = r->height - 1;
  if (same) {
    left = static_cast<int32_t>(std::clamp<int64_t>(r->update.left, 0, right));
    top = static_cast<int32_t>(std::clamp<int64_t>(r->update.top, 0, bottom));
    right = static_cast<int32_t>(std::clamp<int64_t>(r->update.right, left, right));
    bottom = static_cast<int32_t>(std::clamp<int64_t>(r->update.bottom, top, bottom));
  }
  const int32_t cw = right - left + 1, ch = bottom - top + 1;
  if (PresentPicture(w->index, x + left, y + top, cw, ch, r->pixels, r->width, r->height, left, top, cw, ch) == 0) {
    shown = now;
  } else {
    shown = ShownPicture{};
  }
}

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
  ForgetShown(w);
}

}  // namespace

int8_t PresentWindow(WindowRecord* w) {
  CgRecord* root = w ? CgRecordOf(w->root_cg) : nullptr;
  if (!w) return static_cast<int8_t>(StopFlag.load());
  if (!w->shown || !root || !root->visible) {
    if (w->drawn) {
      w->drawn = 0;
      // Rows are blacked out to a width rounded past the next multiple of 4, as the DIB rows are.
      std::lock_guard<std::mutex> lock(PresentationLock);
      PresentFill(w->index, 0, 0, w->logical_width - w->logical_width % 4 + 4, w->logical_height, 0);
      ForgetShown(w);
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
  if (StopFlag.load() != 0 || UpdateEmpty(r)) return;
  if (dw <= 0 || dh <= 0 || !r->pixels) {
    // This change is not shown, so the next one cannot be shown by its update rectangle alone.
    ForgetShown(w);
    return;
  }
  const bool fullscreen = WindowSizeState.fullscreen.load() != 0;
  const bool maximised = WindowSizeState.maximised.load() != 0;
  if (w->index == 0) {
    UpdateLetterboxOffset(fullscreen || maximised, DisplayGeometry.output_width, DisplayGeometry.output_height, dw,
                          dh);
  }
  const int32_t x = static_cast<int32_t>(r->x), y = static_cast<int32_t>(r->y);
  if (w->index != 0) {
    PresentOneToOne(w, r, x, y);
  } else if (!fullscreen && !maximised) {
    if (r->width == dw && r->height == dh) {
      PresentOneToOne(w, r, x, y);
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
    ForgetShown(w);
  }
}
