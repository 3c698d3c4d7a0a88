/*
 * Builds and tears down the OpenGL device that the presentation draws with. InitOnGui opens the
 * surface, checks the version, sets fixed states, then makes the quad array and the program; a
 * failed step releases what came before. The public calls run on the GUI thread and share
 * GpuDevice. The frame texture is not made here: initialisation only sets recreate_texture, and
 * the next presentation acts on it. A reset is a release followed by a full initialisation, with
 * CPU drawing as the last resort.
 */
#include "graphics/gpu_device.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <string>

#include "graphics/gpu_present.h"
#include "graphics/present_settings.h"
#include "platform/gpu_surface.h"
#include "platform/gui_call_queue.h"
#include "platform/text_sjis.h"
#include "script/errors/error_report.h"

std::atomic<uint8_t> DeviceResetPending{0};
GpuDeviceRecord GpuDevice;

namespace {

constexpr int32_t kLargestTexture = 4096;

// The boxes' texts, converted to Shift-JIS once.
struct DeviceTexts {
  std::string no_object = Utf8ToCp932("[DX]オブジェクトを生成できませんでした。");
  std::string no_display_mode = Utf8ToCp932("[DX]現在のディスプレイモードを取得できませんでした。(DispNo.%d)");
  std::string no_device = Utf8ToCp932("[Direct3Dエラー]頂点処理ソフトウェアエミュレーションに失敗しました。");
  std::string check_caption = Utf8ToCp932("環境チェック");
  std::string check_text = Utf8ToCp932(
      "ビデオカードにピクセルシェーダ 2.0以降 が実装されていません。\r\n"
      "ビデオカードが推奨スペック(※DirectX9.0 に対応したAGP/PCI-E接続ビデオカード、もしくはチップセット)を\r\n"
      "満たしていない可能性があります。\r\n\r\n"
      "[設定ツール.exe]を起動して頂き、ゲーム画面の描画方法の項目を【 CPU(バイリニア) 】にセットして\r\n"
      "起動し直していただければ動作いたします。");
  std::string no_declaration = Utf8ToCp932("CreateVertexDeclaration エラー.");
  std::string no_effect = Utf8ToCp932("[エラー] Shader Init Error.");
  std::string fallback = Utf8ToCp932("GPU描画が出来ませんでした。CPU描画に移行します。");
};
// Built on first use, so the conversion does not run during static initialisation.
const DeviceTexts& Texts() {
  static const DeviceTexts texts;
  return texts;
}

std::atomic<bool> caps_checked{false};

// Makes the context current for GL work outside a frame. false without a surface.
bool MakeCurrent() {
  GpuDrawTarget target{};
  return GpuDevice.surface_open && GpuSurfaceBegin(&target);
}

int InitOnGui() {
  const uint8_t level = PixelShaderLevel.load();
  if (level != 3 && level != 2) return 1;
  const GpuFrameFacts facts = CurrentGpuFrameFacts();
  // Tested before anything is opened, so refusing here leaves nothing to release.
  if (facts.logical_width > kLargestTexture || facts.logical_height > kLargestTexture) return 1;
  GpuDevice.upload_box_shown = false;
  GpuDevice.recreate_texture = true;
  // A failure needs no release: CreateD3DDevice has closed the surface itself.
  if (CreateD3DDevice() != 0) return 1;
  if (CheckDeviceCaps() != 0 || SetDefaultRenderStates() != 0) {
    ReleaseD3DObjects();
    return 1;
  }
  if (GlCreateQuadArray(&GpuDevice.renderer, level) != 0) {
    ErrorBox("", Texts().no_declaration.c_str());
    ReleaseD3DObjects();
    return 1;
  }
  if (CreatePixelEffect() != 0) {
    ReleaseD3DObjects();
    return 1;
  }
  return 0;
}

int ReleaseOnGui() {
  if (GpuDevice.surface_open) {
    // The GL objects are deleted while their context still exists and is current; closing the
    // surface first would leave nothing to delete them through.
    if (MakeCurrent()) GlReleaseRenderer(&GpuDevice.renderer);
    GpuSurfaceClose();
  }
  // Cleared even when the context could not be made current, so stale GL names are not used with
  // the next context.
  GpuDevice.renderer = GlFrameRenderer{};
  GpuDevice.surface_open = false;
  GpuDevice.major = GpuDevice.minor = 0;
  return 0;
}

}  // namespace

int InitDirect3D() {
  int result = 1;
  RunOnGuiThreadF([&] { result = InitOnGui(); });
  return result;
}

int CreateD3DDevice() {
  int32_t monitor = 0;
  const int probe = GpuSurfaceProbe(&monitor);
  if (probe == kGpuNoOpenGl) {
    ErrorBox("", Texts().no_object.c_str());
    return -1;
  }
  if (probe == kGpuNoMonitor) {
    ErrorBox("", Texts().no_display_mode.c_str(), monitor);
    return -1;
  }
  GpuContextFacts facts{};
  // The compatibility profile is tried only when the core one fails.
  if (GpuSurfaceOpen(GpuProfile::kCore33, &facts) != kGpuSurfaceOk &&
      GpuSurfaceOpen(GpuProfile::kCompatibility33, &facts) != kGpuSurfaceOk) {
    // Closed directly, because surface_open is still false and ReleaseOnGui would skip it.
    GpuSurfaceClose();
    ErrorBox("", Texts().no_device.c_str());
    return -1;
  }
  GpuDevice.surface_open = true;
  GpuDevice.major = facts.major;
  GpuDevice.minor = facts.minor;
  return 0;
}

int CheckDeviceCaps() {
  // The flag is set before the version is tested, so a failed check is not repeated either.
  if (caps_checked.exchange(true)) return 0;
  // 3.2 fails, while 3.3 and 4.0 pass: the minor number counts only for major 3.
  if (GpuDevice.major < 3 || (GpuDevice.major == 3 && GpuDevice.minor < 3)) {
    ErrorBox(Texts().check_caption.c_str(), Texts().check_text.c_str());
    return 1;
  }
  return 0;
}

int SetDefaultRenderStates() {
  // The picture is opaque: blending would let a compositing desktop show the window translucent.
  if (MakeCurrent()) {
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
  }
  return 0;
}

int CreatePixelEffect() {
  const uint8_t level = PixelShaderLevel.load();
  if (level != 3 && level != 2) return 0;
  if (!MakeCurrent() || GlCreateEffectProgram(&GpuDevice.renderer, level) != 0) {
    ErrorBox("", Texts().no_effect.c_str());
    return -1;
  }
  return 0;
}

int ResetD3DDevice() {
  int result = 0;
  RunOnGuiThreadF([&] {
    ReleaseOnGui();
    // Returns from the lambda only; `result` is still 0, which reports success.
    if (InitOnGui() == 0) return;
    ReleaseOnGui();
    // The switch to CPU drawing is stored before the box, because the box's event loop may run
    // another presentation.
    PixelShaderLevel.store(0);
    CpuBilinear.store(1);
    GpuInUse.store(0);
    ErrorBox("", Texts().fallback.c_str());
    result = -1;
  });
  return result;
}

int ReleaseD3DObjects() {
  RunOnGuiThreadF([] { ReleaseOnGui(); });
  return 0;
}

void ForgetDeviceCapsCheck() { caps_checked.store(false); }
