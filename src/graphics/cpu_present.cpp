#include "graphics/cpu_present.h"

#include "graphics/cpu_scalers.h"
#include "graphics/display_geometry.h"
#include "graphics/letterbox.h"
#include "graphics/pixel_kernels.h"
#include "graphics/present_settings.h"
#include "graphics/screen_buffer.h"
#include "image/cg_record.h"
#include "platform/present.h"
#include "script/vm/stop_flag.h"

std::mutex PresentationLock;

namespace {

bool UpdateEmpty(const CgRecord* r) {
  const int32_t w = static_cast<int32_t>(r->update.right) - static_cast<int32_t>(r->update.left) + 1;
  const int32_t h = static_cast<int32_t>(r->update.bottom) - static_cast<int32_t>(r->update.top) + 1;
  return w <= 0 || h <= 0;
}

// The picture scaled into the screen buffer at the draw size, then shown at the letterbox offset.
void PresentScaled(int32_t window, const CgRecord* r, bool bilinear, int32_t dw, int32_t dh) {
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
  PresentPicture(window, LetterboxOffset.x.load(), LetterboxOffset.y.load(), dw, dh, ScreenBuffer.pixels, dw, dh,
                 0, 0, dw, dh);
}

}  // namespace

void PresentWindowImage(int32_t window, CgRecord* r, bool fullscreen, bool maximised) {
  std::lock_guard<std::mutex> lock(PresentationLock);
  const int32_t dw = DisplayGeometry.draw_width, dh = DisplayGeometry.draw_height;
  if (StopFlag.load() != 0 || UpdateEmpty(r) || dw <= 0 || dh <= 0 || !r->pixels) return;
  if (window == 0) {
    UpdateLetterboxOffset(fullscreen || maximised, DisplayGeometry.output_width, DisplayGeometry.output_height, dw,
                          dh);
  }
  const int32_t x = static_cast<int32_t>(r->x), y = static_cast<int32_t>(r->y);
  if (window != 0) {
    PresentPicture(window, x, y, r->width, r->height, r->pixels, r->width, r->height, 0, 0, r->width, r->height);
  } else if (!fullscreen && !maximised) {
    if (r->width == dw && r->height == dh) {
      PresentPicture(0, x, y, dw, dh, r->pixels, r->width, r->height, 0, 0, dw, dh);
    } else {
      PresentScaled(window, r, CpuBilinear != 0, dw, dh);
    }
  } else if (maximised && !fullscreen) {
    PresentScaled(window, r, true, dw, dh);
  } else if (ScalingMode != 0) {
    PresentScaled(window, r, CpuBilinear != 0, dw, dh);
  } else {
    // The window system stretches the picture by nearest pixels.
    PresentPicture(0, LetterboxOffset.x.load(), LetterboxOffset.y.load(), dw, dh, r->pixels, r->width, r->height, 0, 0,
                   r->width, r->height);
  }
}
