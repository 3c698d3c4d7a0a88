/*
 * Shows one finished frame through the GPU. PresentFrameD3D moves to the GUI thread and guards
 * against nesting; PresentOnGui then makes the surface current, handles a pending reset or missing
 * texture, uploads the changed rows, draws the quad and shows the surface. GpuDevice.uploaded
 * remembers which picture the texture holds and decides between a full and a partial upload. Sizes
 * and fit mode come from a replaceable hook, which falls back to the configured window size.
 */
#include "graphics/gpu_present.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "graphics/gpu_device.h"
#include "graphics/gpu_quad.h"
#include "graphics/present_settings.h"
#include "platform/gpu_surface.h"
#include "platform/gui_call_queue.h"
#include "platform/text_sjis.h"
#include "script/errors/error_report.h"
#include "script/vm/compiled_files.h"

SpriteDrawParamsRecord SpriteDrawParams = {};

namespace {

GpuFrameFacts ConfiguredFacts() { return {EngineConfig.main_width, EngineConfig.main_height, 0, false}; }
std::atomic<GpuFrameFactsHook> g_facts{ConfiguredFacts};

struct PresentTexts {
  std::string error = Utf8ToCp932("エラー");
  std::string no_texture = Utf8ToCp932("テクスチャを生成できませんでした。");
  std::string no_upload = Utf8ToCp932("CTG 転送できませんでした。");
};
const PresentTexts& Texts() {
  static const PresentTexts texts;
  return texts;
}

int32_t TextureSide(int32_t configured) { return configured > 0 ? configured : 256; }

// GUI thread only: a box's event loop may run another presentation, which then shows nothing.
bool presenting = false;

int PresentOnGui(const GpuFrame& f) {
  if (!GpuDevice.surface_open || !f.pixels) return 0;
  const GpuFrameFacts facts = CurrentGpuFrameFacts();
  GpuDrawTarget target{};
  GlFrameRenderer& r = GpuDevice.renderer;
  // A reset replaces the surface and its context, so the loop begins the surface again and makes a
  // new texture before going on. It ends once no reset is pending.
  for (;;) {
    if (!GpuSurfaceBegin(&target)) return -1;
    if (GpuDevice.recreate_texture) {
      // Dropped before the attempt, so a failure shows its box once and not for each frame.
      GpuDevice.recreate_texture = false;
      GlReleaseFrameTexture(&r);
      GpuDevice.uploaded = {};
      if (GlCreateFrameTexture(&r, TextureSide(EngineConfig.frame_texture_width),
                               TextureSide(EngineConfig.frame_texture_height)) != 0) {
        ErrorBox("", Texts().no_texture.c_str());
        return -1;
      }
    }
    // The pending flag is taken only while the GPU is in use; otherwise the short circuit leaves
    // it set.
    if (GpuInUse.load() != 1 || DeviceResetPending.exchange(0) == 0) break;
    // Drawing has been switched to the CPU by now, so this frame is given up without an error.
    if (ResetD3DDevice() != 0) return 0;
    GpuDevice.recreate_texture = true;
  }
  const UploadSize up = FrameUploadSize(facts.logical_width, facts.logical_height, r.tex_width, r.tex_height,
                                        f.root_width, f.root_height);
  // While the texture holds this picture, the rows that did not change are in it already.
  auto& held = GpuDevice.uploaded;
  int32_t first = 0, end = up.height;
  // Address, row length and size must all match; any difference means the texture holds something
  // else and all rows go up.
  if (held.pixels == f.pixels && held.row_pixels == f.root_width && held.width == up.width &&
      held.height == up.height) {
    first = std::clamp(f.changed_top, 0, up.height);
    // changed_bottom is inclusive: rows 10 to 19 give [10, 20). The sum is 64-bit so that the
    // largest value cannot overflow, and a bottom above the top gives an empty range.
    end = static_cast<int32_t>(std::clamp<int64_t>(int64_t{f.changed_bottom} + 1, first, up.height));
  }
  if (GlUploadFrameRows(&r, f.pixels, up.width, first, end, f.root_width) == 0) {
    held = {f.pixels, f.root_width, up.width, up.height};
  } else {
    // A failed upload leaves the contents unknown, so the next frame sends every row.
    held = {};
    if (!GpuDevice.upload_box_shown) {
      // The texture keeps its previous picture; reported once for this device.
      GpuDevice.upload_box_shown = true;
      ErrorBox(Texts().error.c_str(), Texts().no_upload.c_str());
    }
  }
  // Left only after the upload, so the texture is current when the movie gives the screen back.
  if (facts.movie_owns_screen) return 0;
  const QuadView view = {facts.logical_width, facts.logical_height, r.tex_width,     r.tex_height,  f.draw_width,
                         f.draw_height,       f.output_width,       f.output_height, f.letterboxed, facts.fit_mode};
  QuadVertex quad[4];
  BuildQuad(quad, PlaceQuad(view), PixelShaderLevel.load(), r.tex_width, r.tex_height);
  if (GlDrawFrame(&r, target.framebuffer, target.width, target.height, quad) != 0) return -1;
  return PresentD3D();
}

}  // namespace

void SetGpuFrameFactsHook(GpuFrameFactsHook hook) { g_facts.store(hook ? hook : ConfiguredFacts); }

GpuFrameFacts CurrentGpuFrameFacts() { return g_facts.load()(); }

int PresentFrameD3D(const GpuFrame& frame) {
  int result = 0;
  RunOnGuiThreadF([&] {
    // A nested call returns 0 without drawing; the outer one still holds its target and texture
    // state.
    if (presenting) return;
    presenting = true;
    result = PresentOnGui(frame);
    presenting = false;
  });
  return result;
}

int PresentD3D() {
  GpuSurfaceShow();
  return 0;
}

int PresentBlackD3D() {
  RunOnGuiThreadF([] {
    GpuDrawTarget target{};
    // Skipped during a presentation, so a box's event loop cannot blank the surface in the middle
    // of a frame.
    if (presenting || !GpuDevice.surface_open || !GpuSurfaceBegin(&target)) return;
    if (GlClearFrame(target.framebuffer, target.width, target.height) == 0) PresentD3D();
  });
  return 0;
}

int CreateCgTextures(CgRecord*, int32_t) { return 0; }
