// Presentation scaling of a 1280x720 frame to 1920x1080 by the engine's CPU scalers (nearest over the
// workers, bilinear on the calling thread and over the workers) against pixman drawing the same
// picture through a scaling transform with the same filter. Prints the ratios.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <random>
#include <vector>

#include "graphics/cpu_scalers.h"
#include "graphics/pixel_workers.h"
#include "ratio_reporter.h"

namespace {

constexpr int32_t kSrcW = 1280, kSrcH = 720, kDstW = 1920, kDstH = 1080;

struct Frames {
  std::vector<uint32_t> src;  // with the spare row and pixel
  std::vector<uint32_t> dst;
  // The extra row and pixel make the destination 1920 * 1081 + 1 = 2,075,521 pixels. Only the 720
  // picture rows of the source are filled below; the rest stays zero.
  Frames() : src(size_t{kSrcW} * (kSrcH + 1) + 1), dst(size_t{kDstW} * (kDstH + 1) + 1) {
    std::mt19937 rng(5);
    // Smooth gradients with some noise, as a game picture has.
    for (int32_t y = 0; y < kSrcH; ++y) {
      for (int32_t x = 0; x < kSrcW; ++x) {
        const uint32_t n = rng() & 0x0F;
        // For x = 50, y = 90 and n = 3, red is 10 + 3 = 13, green 30 and blue 140, giving
        // 0xFF0D1E8C. At the right edge red can reach 255 + 15 = 270, which wraps to 14.
        src[size_t(y) * kSrcW + x] =
            0xFF000000u | (((x / 5 + n) & 0xFF) << 16) | (((y / 3) & 0xFF) << 8) | ((x + y) & 0xFF);
      }
    }
  }
  uint8_t* Src() { return reinterpret_cast<uint8_t*>(src.data()); }
  uint8_t* Dst() { return reinterpret_cast<uint8_t*>(dst.data()); }
};
// One set of buffers serves the engine and pixman alike, so both read the same pixels and write to
// the same memory.
Frames frames;

// Runs the body between starting and stopping n workers, keeping thread start-up out of the timed
// loop inside it. With n = 0 no worker is started. The body is a plain function pointer, so the
// lambdas passed in cannot capture and reach the buffers through the global.
void WithWorkers(int8_t n, benchmark::State& state, void (*body)(benchmark::State&)) {
  SmallPixelJobLimit = 0;
  if (n > 0) StartPixelWorkers(n);
  body(state);
  if (n > 0) StopPixelWorkers();
}

void BM_EngineNearest(benchmark::State& state) {
  WithWorkers(static_cast<int8_t>(state.range(0)), state, [](benchmark::State& s) {
    for (auto _ : s) {
      // This scaler takes whole pixels, so the source corner is 1279, 719. The bilinear ones take
      // hundredths, where the same corner is 127900, 71900.
      ScaleNearestMT(frames.Dst(), frames.Src(), 0, 0, kSrcW - 1, kSrcH - 1, kSrcW, kSrcH, kDstW, kDstH);
      // Makes the compiler treat the written pixels as observed, so the stores cannot be dropped.
      benchmark::ClobberMemory();
    }
  });
}

void BM_EngineBilinearJobs(benchmark::State& state) {
  WithWorkers(static_cast<int8_t>(state.range(0)), state, [](benchmark::State& s) {
    for (auto _ : s) {
      ScaleBilinearSimdMT(frames.Dst(), frames.Src(), 0, 0, (kSrcW - 1) * 100, (kSrcH - 1) * 100, kSrcW, kSrcH,
                          kDstW * 100, kDstH * 100);
      benchmark::ClobberMemory();
    }
  });
}

// Uses the same coordinates as the worker version but starts no workers, giving a single-threaded
// figure to set beside pixman.
void BM_EngineBilinearSingle(benchmark::State& state) {
  for (auto _ : state) {
    ScaleBilinear(frames.Dst(), frames.Src(), 0, 0, (kSrcW - 1) * 100, (kSrcH - 1) * 100, kSrcW, kSrcH, kDstW * 100,
                  kDstH * 100);
    benchmark::ClobberMemory();
  }
}

void PixmanScale(benchmark::State& state, pixman_filter_t filter) {
  // pixman draws directly in the vectors' memory and does not own it, so the vectors must outlive
  // both images. Strides are in bytes: 1280 * 4 = 5120 for the source.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSrcW, kSrcH, frames.src.data(), kSrcW * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kDstW, kDstH, frames.dst.data(), kDstW * 4);
  pixman_transform_t t;
  // The transform maps destination to source, so the factor is source over destination, 1280 /
  // 1920 = 0.667. Destination column 960 therefore reads near source column 640; the inverse ratio
  // would shrink the picture.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kSrcW) / kDstW),
                              pixman_double_to_fixed(double(kSrcH) / kDstH));
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, filter, nullptr, 0);
  // Bilinear sampling reaches past the border: the centre of the last destination column, 1919.5,
  // maps to about 1279.67, beyond the last source centre at 1279.5. Padding repeats the edge pixel
  // there, where the default would blend in transparent black.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    // The SRC operator overwrites the destination without blending, so earlier contents do not
    // matter.
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kDstW, kDstH);
    benchmark::ClobberMemory();
  }
  // Drops the images only; the pixels remain with the global buffers.
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

void BM_PixmanNearest(benchmark::State& state) { PixmanScale(state, PIXMAN_FILTER_NEAREST); }
void BM_PixmanBilinear(benchmark::State& state) { PixmanScale(state, PIXMAN_FILTER_BILINEAR); }

// The arguments 0, 1 and 2 are the worker counts and must match the three names that
// PrintWorkerRatios builds. Wall time is needed because the calling thread's CPU time leaves out
// the workers.
BENCHMARK(BM_EngineNearest)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EngineBilinearJobs)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EngineBilinearSingle)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PixmanNearest)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PixmanBilinear)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios, 1280x720 to 1920x1080 (below 1: the engine is faster)\n");
  // The engine name is passed bare, since the worker count and "/real_time" are appended for each
  // line. The reference must be the full name.
  reporter.PrintWorkerRatios("nearest", "BM_EngineNearest", "pixman nearest", "BM_PixmanNearest/real_time");
  reporter.PrintWorkerRatios("bilinear jobs", "BM_EngineBilinearJobs", "pixman bilinear",
                             "BM_PixmanBilinear/real_time");
  reporter.PrintRatio("bilinear single thread / pixman bilinear", "BM_EngineBilinearSingle/real_time",
                      "BM_PixmanBilinear/real_time");
  benchmark::Shutdown();
  return 0;
}
