// CG transforms against references in one run: scaling 1280x720 <-> 640x360 per method against
// pixman (nearest, bilinear, separable convolution with the cubic, Lanczos-2 and box kernels),
// rotation against pixman's affine nearest, and a frame-set frame (colour and alpha JPEGs) against
// libjpeg decoding the same two JPEGs to B, G, R, A. Prints the ratios.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <jpeglib.h>

#include "graphics/box_reduce.h"
#include "graphics/cg_record.h"
#include "graphics/cpu_scalers.h"
#include "graphics/pixel_kernels.h"
#include "graphics/pixel_workers.h"
#include "image/cg_rotate.h"
#include "image/cg_scalers.h"
#include "image/frame_set.h"
#include "ratio_reporter.h"
#include "support/writer/frame_set_builder.h"
#include "support/writer/image_jpeg_builder.h"

namespace {

// Both axes change by exactly 2 (1280/640 and 720/360), so the two directions work with the plain
// ratios 2.0 and 0.5.
constexpr int32_t kBigW = 1280, kBigH = 720, kSmallW = 640, kSmallH = 360;

struct Pictures {
  std::vector<uint32_t> big, small, out;
  // Each source gets one row and one pixel more than its picture, 1280 * 721 + 1 for big, and the
  // fills below leave that tail at zero. out takes big's size, so it holds the result of either
  // direction.
  Pictures() : big(size_t{kBigW} * (kBigH + 1) + 1), small(size_t{kSmallW} * (kSmallH + 1) + 1), out(big.size()) {
    // A fixed seed repeats the same noise in each run, so different builds are timed on the same
    // picture.
    std::mt19937 rng(5);
    // Red is a ramp with noise of 0 to 15 on it, green a vertical ramp, blue a diagonal one. Sums
    // past 255 wrap: at x = 1279 the ramp gives 255, and noise of 15 makes 270, stored as 14.
    for (int32_t y = 0; y < kBigH; ++y)
      for (int32_t x = 0; x < kBigW; ++x)
        big[size_t(y) * kBigW + x] =
            0xFF000000u | (((x / 5 + (rng() & 0x0F)) & 0xFF) << 16) | (((y / 3) & 0xFF) << 8) | ((x + y) & 0xFF);
    // This samples big at even coordinates, so big has to be filled first; the last pixel (639,
    // 359) comes from (1278, 718).
    for (int32_t y = 0; y < kSmallH; ++y)
      for (int32_t x = 0; x < kSmallW; ++x) small[size_t(y) * kSmallW + x] = big[size_t(2 * y) * kBigW + 2 * x];
  }
};
Pictures pics;

uint8_t* Bytes(std::vector<uint32_t>& v) { return reinterpret_cast<uint8_t*>(v.data()); }

// These values are the second benchmark argument and so become part of the run names; main
// rebuilds those names from the same numbers.
enum Direction { kDown = 0, kUp = 1 };

// The engine's scaler of `method` over the whole picture.
void EngineScale(int32_t method, Direction d) {
  const bool down = d == kDown;
  uint8_t* src = Bytes(down ? pics.big : pics.small);
  const int32_t sw = down ? kBigW : kSmallW, sh = down ? kBigH : kSmallH;
  const int32_t dw = down ? kSmallW : kBigW, dh = down ? kSmallH : kBigH;
  uint8_t* dst = Bytes(pics.out);
  switch (method) {
    case 10: ScaleNearestMT(dst, src, 0, 0, sw - 1, sh - 1, sw, sh, dw, dh); break;
    // This scaler is given its source corner and target size times 100: going down, the corner x
    // is 1279 * 100 = 127900 and the target width 64000.
    case 21: ScaleBilinearSimdMT(dst, src, 0, 0, (sw - 1) * 100, (sh - 1) * 100, sw, sh, dw * 100, dh * 100); break;
    case 31: ScaleBicubic(dst, src, 0, 0, sw - 1, sh - 1, sw, sh, dw, dh); break;
    case 43: ScaleReduceAverage4(dst, src, 0, 0, sw - 1, sh - 1, sw, sh, dw, dh); break;
    // Unlike the calls around it, this one passes the full source width and height instead of the
    // last column and row, with the height at the very end.
    case 44: BoxReduceMT(dst, src, 0, 0, sw, dw, dh, sh); break;
    case 51: ScaleLanczos2(dst, src, 0, 0, sw - 1, sh - 1, sw, sh, dw, dh); break;
    default: break;
  }
}

void BM_Engine(benchmark::State& state) {
  SmallPixelJobLimit = 0;
  // The workers start before the timed loop and stop after it, so the cost of creating and ending
  // threads stays out of the ratio.
  StartPixelWorkers(2);
  for (auto _ : state) {
    EngineScale(static_cast<int32_t>(state.range(0)), static_cast<Direction>(state.range(1)));
    // The pixels are not read afterwards; the barrier makes the compiler treat the writes to out
    // as seen, so none can be dropped.
    benchmark::ClobberMemory();
  }
  StopPixelWorkers();
}

// The order matters: BM_Pixman treats values up to kBilinear as built-in filters and the rest as
// convolution kernels. The numbers also appear in the run names.
enum PixmanKind { kNearest = 0, kBilinear = 1, kCubic = 2, kLanczos = 3, kBox = 4 };

void BM_Pixman(benchmark::State& state) {
  const bool down = state.range(1) == kDown;
  const int32_t sw = down ? kBigW : kSmallW, sh = down ? kBigH : kSmallH;
  const int32_t dw = down ? kSmallW : kBigW, dh = down ? kSmallH : kBigH;
  // Both images wrap the vectors of pics without copying, with strides in bytes, so releasing the
  // images leaves the pixels alone.
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, down ? pics.big.data() : pics.small.data(), sw * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, pics.out.data(), dw * 4);
  pixman_transform_t t;
  // A pixman transform maps target coordinates to source coordinates, hence source over target:
  // 2.0 going down, 0.5 going up.
  const double sx = double(sw) / dw, sy = double(sh) / dh;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
  pixman_image_set_transform(src, &t);
  // Wide kernels reach past the border; with PAD they read the nearest edge pixel there instead of
  // transparent black.
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  const int kind = static_cast<int>(state.range(0));
  if (kind <= kBilinear) {
    pixman_image_set_filter(src, kind == kNearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
  } else {
    const pixman_kernel_t k = kind == kCubic     ? PIXMAN_KERNEL_CUBIC
                              : kind == kLanczos ? PIXMAN_KERNEL_LANCZOS2
                                                 : PIXMAN_KERNEL_BOX;
    // The kernel goes in as the sampling filter, which pixman stretches by the scale, with an
    // impulse as reconstruction: at 2.0 the box spans two source pixels per axis. The final 1, 1
    // are subsample bits, giving two phases per axis. n receives the length of the table.
    int n = 0;
    pixman_fixed_t* params =
        pixman_filter_create_separable_convolution(&n, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy),
                                                   PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, k, k, 1, 1);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    // pixman_image_set_filter keeps its own copy of the table, so it can be freed before the first
    // composite.
    std::free(params);
  }
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, dw, dh);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

void BM_EngineRotate(benchmark::State& state) {
  for (auto _ : state) {
    // The angle has to match the one in BM_PixmanRotate, since main divides the two times.
    RotateMethod11(Bytes(pics.out), Bytes(pics.big), kBigW, kBigH, 33);
    benchmark::ClobberMemory();
  }
}

void BM_PixmanRotate(benchmark::State& state) {
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kBigW, kBigH, pics.big.data(), kBigW * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kBigW, kBigH, pics.out.data(), kBigW * 4);
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  // Each call is applied after the ones before it: the centre (640, 360) moves to the origin, the
  // picture turns, and the centre moves back. Without the two translations it would turn about its
  // top left corner.
  pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(-kBigW / 2), pixman_int_to_fixed(-kBigH / 2));
  const double a = 33 * 3.1415926535 / 180;
  pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(a)), pixman_double_to_fixed(std::sin(a)));
  pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(kBigW / 2), pixman_int_to_fixed(kBigH / 2));
  pixman_image_set_transform(src, &t);
  // No repeat mode is set, so target pixels that map outside the source come out transparent.
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kBigW, kBigH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

// The two JPEGs of one frame: colour and grey alpha of the big picture.
struct FrameFiles {
  std::vector<uint8_t> colour, alpha;
  FrameFiles() {
    kxw::JpegFixture c;
    c.width = kBigW;
    c.height = kBigH;
    c.quality = 90;
    // The copy is taken while samples is still empty, so the alpha picture inherits size and
    // quality but collects its own single-component samples.
    kxw::JpegFixture a = c;
    a.components = 1;
    for (int32_t y = 0; y < kBigH; ++y) {
      for (int32_t x = 0; x < kBigW; ++x) {
        const uint32_t p = pics.big[size_t(y) * kBigW + x];
        c.samples.insert(c.samples.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        // big is opaque throughout, so its own alpha would be a flat picture; this pattern gives
        // the decoder varying content.
        a.samples.push_back(uint8_t((x ^ y) & 0xFF));
      }
    }
    colour = kxw::BuildJpeg(c);
    alpha = kxw::BuildJpeg(a);
  }
};

void BM_EngineFrame(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; the
  // static keeps the JPEG encoding to the first call.
  static const FrameFiles files;
  kxw::FrameSetFixture f;
  f.alpha_flag = 1;
  f.frames.push_back({files.colour, files.alpha});
  const std::vector<uint8_t> image = kxw::BuildFrameSet(f);
  // A malloc'd copy is installed, not the vector's buffer, which goes away with this function.
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(image.size()));
  std::memcpy(copy, image.data(), image.size());
  InstallFrameSetImage(copy, static_cast<uint32_t>(image.size()), "bench");
  CgRecord record{};
  // The record starts as 1x1 without pixels and is reached through the node's payload; the pixels
  // it holds after the loop are freed below, before the frame sets are reset.
  record.width = record.height = 1;
  ObjectTreeNode node{};
  node.payload = &record;
  for (auto _ : state) {
    DecodeFrameSetFrame(&node, 0);
    benchmark::ClobberMemory();
  }
  FreeCgPixels(record.pixels);
  ResetFrameSets();
}

// libjpeg's simplest use: both JPEGs decoded, the colour straight to B, G, R, A, the grey into a row
// buffer whose bytes become the alpha.
void BM_LibjpegFrame(benchmark::State& state) {
  static const FrameFiles files;
  std::vector<uint8_t> out(size_t{kBigW} * kBigH * 4);
  std::vector<uint8_t> row(kBigW);
  for (auto _ : state) {
    for (int part = 0; part < 2; ++part) {
      const std::vector<uint8_t>& file = part == 0 ? files.colour : files.alpha;
      // A fresh decompressor for each JPEG is part of the measured work. The standard error
      // manager ends the process on a fatal decoding error, so no call below needs a check.
      jpeg_decompress_struct cinfo{};
      jpeg_error_mgr err{};
      cinfo.err = jpeg_std_error(&err);
      jpeg_create_decompress(&cinfo);
      jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
      jpeg_read_header(&cinfo, TRUE);
      // jpeg_read_header fills in a default output colour space, so the choice has to come after
      // it and before jpeg_start_decompress.
      if (part == 0) cinfo.out_color_space = JCS_EXT_BGRA;
      jpeg_start_decompress(&cinfo);
      while (cinfo.output_scanline < cinfo.output_height) {
        // Reading a line advances output_scanline, so the row number is saved first for the alpha
        // loop.
        const size_t y = cinfo.output_scanline;
        JSAMPROW r = part == 0 ? out.data() + y * kBigW * 4 : row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        // The colour pass has already written a filler byte as alpha in each pixel, so the grey
        // JPEG must come second to replace it.
        if (part == 1)
          for (int32_t x = 0; x < kBigW; ++x) out[(y * kBigW + x) * 4 + 3] = row[x];
      }
      jpeg_finish_decompress(&cinfo);
      jpeg_destroy_decompress(&cinfo);
    }
    benchmark::ClobberMemory();
  }
}

// UseRealTime judges by elapsed time, as the main thread's CPU time would miss the workers' share.
// It also adds the "/real_time" suffix that main's names rely on.
BENCHMARK(BM_Engine)
    ->ArgsProduct({{10, 21, 31, 43, 44, 51}, {kDown, kUp}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_Pixman)
    ->ArgsProduct({{kNearest, kBilinear, kCubic, kLanczos, kBox}, {kDown, kUp}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_EngineRotate)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PixmanRotate)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LibjpegFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  InstallPixelKernels(3);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios (below 1: the engine is faster); down = 1280x720 to 640x360, up = the reverse\n");
  struct Pair {
    const char* what;
    int method, pixman;
  } pairs[] = {{"nearest (10) / pixman nearest", 10, kNearest}, {"bilinear (21) / pixman bilinear", 21, kBilinear},
               {"bicubic (31) / pixman cubic", 31, kCubic},     {"Lanczos-2 (51) / pixman lanczos2", 51, kLanczos},
               {"four-sample (43) / pixman box", 43, kBox},     {"box reduction (44) / pixman box", 44, kBox}};
  for (const Pair& p : pairs) {
    for (int d = 0; d < 2; ++d) {
      if (d == kUp && (p.method == 43 || p.method == 44)) continue;  // reduction only
      const std::string what = std::string(p.what) + (d == kDown ? ", down" : ", up");
      // The names must match the library's spelling exactly: bilinear going up is
      // "BM_Engine/21/1/real_time" against "BM_Pixman/1/1/real_time".
      reporter.PrintRatio(what.c_str(),
                          "BM_Engine/" + std::to_string(p.method) + "/" + std::to_string(d) + "/real_time",
                          "BM_Pixman/" + std::to_string(p.pixman) + "/" + std::to_string(d) + "/real_time");
    }
  }
  reporter.PrintRatio("rotation 33 degrees / pixman affine nearest", "BM_EngineRotate/real_time",
                      "BM_PixmanRotate/real_time");
  reporter.PrintRatio("frame-set frame / libjpeg colour + alpha", "BM_EngineFrame/real_time",
                      "BM_LibjpegFrame/real_time");
  benchmark::Shutdown();
  return 0;
}
