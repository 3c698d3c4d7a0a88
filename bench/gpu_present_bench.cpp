// The GPU path presenting a 1280x720 frame at 1920x1080 (upload into the 2048x1024 frame texture,
// the quad drawn through the filtering program of levels 3 and 2, glFinish) on Mesa's surfaceless
// EGL, against the CPU path's bilinear presentation of the same frame over two pixel workers. On
// llvmpipe the GL side measures the software rasteriser. Prints the ratios.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <cstdio>
#include <random>
#include <vector>

#include "graphics/cpu_scalers.h"
#include "graphics/gl_frame_renderer.h"
#include "graphics/gpu_quad.h"
#include "graphics/pixel_workers.h"
#include "platform/fake/fake_gpu_surface.h"
#include "ratio_reporter.h"

namespace {

// Every size here is a compile-time constant, so both benchmarks scale by exactly 1.5 in each
// direction.
constexpr int32_t kSrcW = 1280, kSrcH = 720, kDstW = 1920, kDstH = 1080;
// The texture is larger than the frame, which fills only 1280/2048 = 0.625 of its width and
// 720/1024 = 0.703125 of its height. That is why the quad set-up below takes the texture size as
// well as the frame size.
constexpr int32_t kTexW = 2048, kTexH = 1024;

struct Frames {
  std::vector<uint32_t> src;  // with the spare row and pixel
  std::vector<uint32_t> dst;
  // The source holds 1280 * 721 + 1 = 922,881 pixels. The loops below fill 720 rows, so the spare
  // row and pixel stay zero. The size_t braces make the products size_t instead of int32_t.
  Frames() : src(size_t{kSrcW} * (kSrcH + 1) + 1), dst(size_t{kDstW} * (kDstH + 1) + 1) {
    // A fixed seed gives the same picture on each run, so timings from different runs stay
    // comparable.
    std::mt19937 rng(5);
    for (int32_t y = 0; y < kSrcH; ++y) {
      for (int32_t x = 0; x < kSrcW; ++x) {
        const uint32_t n = rng() & 0x0F;
        // For x = 100, y = 30 and n = 7, red is 20 + 7 = 27, green 10 and blue 130, giving
        // 0xFF1B0A82. The masks matter: x + y reaches 1998 and would otherwise spill into the
        // green byte.
        src[size_t(y) * kSrcW + x] =
            0xFF000000u | (((x / 5 + n) & 0xFF) << 16) | (((y / 3) & 0xFF) << 8) | ((x + y) & 0xFF);
      }
    }
  }
};
Frames frames;

void BM_GlPresent(benchmark::State& state) {
  const uint8_t level = static_cast<uint8_t>(state.range(0));
  // A run skipped with an error is left out of the reporter's times, so main prints no ratio for
  // it.
  if (!SurfacelessGlAvailable()) {
    state.SkipWithError("no surfaceless EGL with OpenGL 3.3");
    return;
  }
  InstallFakeGpuSurface();
  TheFakeGpuSurface.width = kDstW;
  TheFakeGpuSurface.height = kDstH;
  int32_t monitor = 0;
  GpuContextFacts facts{};
  GpuDrawTarget target{};
  GlFrameRenderer r;
  // The chain stops at the first failure. The GL objects come last because they need the context
  // that the surface calls provide, and making them here keeps that cost out of the timed loop.
  if (GpuSurfaceProbe(&monitor) != kGpuSurfaceOk || GpuSurfaceOpen(GpuProfile::kCore33, &facts) != kGpuSurfaceOk ||
      !GpuSurfaceBegin(&target) || GlCreateQuadArray(&r, level) != 0 || GlCreateEffectProgram(&r, level) != 0 ||
      GlCreateFrameTexture(&r, kTexW, kTexH) != 0) {
    state.SkipWithError("the GL renderer could not be made");
    RemoveFakeGpuSurface();
    return;
  }
  QuadVertex quad[4];
  BuildQuad(quad, PlaceQuad({kSrcW, kSrcH, kTexW, kTexH, kDstW, kDstH, kDstW, kDstH, false, 0}), level, kTexW, kTexH);
  for (auto _ : state) {
    GlUploadFrame(&r, frames.src.data(), kSrcW, kSrcH, kSrcW);
    GlDrawFrame(&r, target.framebuffer, target.width, target.height, quad);
    // GL calls may return before the drawing is done. Without glFinish the loop would time little
    // more than the queueing of commands.
    glFinish();
  }
  // The GL objects are released while the surface is still installed.
  GlReleaseRenderer(&r);
  RemoveFakeGpuSurface();
}

void BM_CpuBilinear(benchmark::State& state) {
  SmallPixelJobLimit = 0;
  // Workers start and stop outside the loop, so thread creation is not timed.
  StartPixelWorkers(2);
  for (auto _ : state) {
    // Coordinates are in hundredths of a pixel. The source corner is the last pixel, 1279 * 100 =
    // 127900, while the destination is given as a full size, 1920 * 100 = 192000.
    ScaleBilinearSimdMT(reinterpret_cast<uint8_t*>(frames.dst.data()), reinterpret_cast<uint8_t*>(frames.src.data()), 0,
                        0, (kSrcW - 1) * 100, (kSrcH - 1) * 100, kSrcW, kSrcH, kDstW * 100, kDstH * 100);
    benchmark::ClobberMemory();
  }
  StopPixelWorkers();
}

// UseRealTime measures wall time, since CPU time of the calling thread would miss work done on
// other threads. It also adds the "/real_time" suffix that the names in main must carry.
BENCHMARK(BM_GlPresent)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios, 1280x720 presented at 1920x1080 (below 1: the GL path is faster)\n");
  reporter.PrintRatio("GL level 3 bicubic / CPU bilinear, 2 workers", "BM_GlPresent/3/real_time",
                      "BM_CpuBilinear/real_time");
  reporter.PrintRatio("GL level 2 sharp bilinear / CPU bilinear", "BM_GlPresent/2/real_time",
                      "BM_CpuBilinear/real_time");
  benchmark::Shutdown();
  return 0;
}
