// PNG and JPEG decoding of a 1280x720 picture by the engine's decoders against the libraries' own
// simplest full decode to B, G, R, A (libpng's png_image_finish_read, libjpeg-turbo's JCS_EXT_BGRA
// output). Prints the ratios; the goal is an engine within 15% of each library.
#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/cg_record.h"
#include "image/jpeg_decoder.h"
#include "image/png_decoder.h"
#include "ratio_reporter.h"
#include "support/writer/image_jpeg_builder.h"
#include "support/writer/image_png_builder.h"

namespace {

constexpr uint32_t kW = 1280, kH = 720;

// A picture with smooth areas, edges and some noise, as a game's background might have.
std::vector<uint8_t> PictureRgb() {
  // The seed is fixed, so both files are built from identical pixels on each run.
  std::mt19937 rng(42);
  std::vector<uint8_t> rgb(size_t{kW} * kH * 3);
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      const uint32_t noise = rng() % 9;
      // Tiles of 160x90 pixels alternate, making an 8x8 chequerboard whose edges appear only in
      // green. At x = 200, y = 10 the sum is 1 + 0, which is odd, so green starts from 60.
      const bool band = ((x / 160) + (y / 90)) % 2 == 0;
      uint8_t* p = rgb.data() + (size_t{y} * kW + x) * 3;
      // Red climbs from 0 to 254 across the width, and with noise of up to 8 the sum can reach
      // 262, which the mask wraps to 6. Near the right edge this gives a few sharp jumps.
      p[0] = static_cast<uint8_t>((x * 255 / kW + noise) & 0xFF);
      p[1] = static_cast<uint8_t>(((band ? 200 : 60) + (y & 31) + noise) & 0xFF);
      p[2] = static_cast<uint8_t>(((x + y) / 8 + noise) & 0xFF);
    }
  }
  return rgb;
}

const std::vector<uint8_t>& PngFile() {
  // The file is encoded once, on the first call. The benchmarks fetch the reference before their
  // loops, so encoding is never timed, and the library may call a benchmark function several times
  // without encoding again.
  static const std::vector<uint8_t> file = [] {
    const auto rgb = PictureRgb();
    kxw::PngFixture f;
    f.width = kW;
    f.height = kH;
    // Colour type 2 is truecolour in the PNG standard: three samples per pixel and no alpha,
    // matching the RGB picture.
    f.colour_type = 2;
    f.samples.assign(rgb.begin(), rgb.end());
    return kxw::BuildPng(f);
  }();
  return file;
}

const std::vector<uint8_t>& JpegFile() {
  static const std::vector<uint8_t> file = [] {
    kxw::JpegFixture f;
    f.width = kW;
    f.height = kH;
    f.samples = PictureRgb();
    f.quality = 90;
    return kxw::BuildJpeg(f);
  }();
  return file;
}

// Ties the pixel buffer to the benchmark function's scope. The record starts zeroed, so pixels is
// null until a decode sets it, and the destructor frees it after timing has ended.
struct Record {
  CgRecord rec{};
  ~Record() { FreeCgPixels(rec.pixels); }
};

void EnginePng(benchmark::State& state) {
  const auto& file = PngFile();
  Record r;
  for (auto _ : state) {
    if (DecodePng(file.data(), file.size(), &r.rec, "bench.png") != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(r.rec.pixels);
  }
}

void LibpngSimplified(benchmark::State& state) {
  const auto& file = PngFile();
  std::vector<uint8_t> out(size_t{kW} * kH * 4);
  for (auto _ : state) {
    // libpng needs the structure zeroed and its version set before the begin call, so each
    // iteration starts from a new one.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) state.SkipWithError("begin failed");
    // The format has to be set between the two calls: begin fills in the file's own format, and
    // finish converts to whatever stands here. The row stride of 0 below means tightly packed
    // rows, 1280 * 4 = 5120 bytes.
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) state.SkipWithError("finish failed");
    benchmark::DoNotOptimize(out.data());
  }
}

void EngineJpeg(benchmark::State& state) {
  const auto& file = JpegFile();
  Record r;
  for (auto _ : state) {
    if (DecodeJpeg(file.data(), file.size(), &r.rec, "bench.jpg") != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(r.rec.pixels);
  }
}

// pub must stay the first member: libjpeg hands back only a pointer to it, and JumpExit casts that
// pointer to the whole structure to reach the jump buffer.
struct JumpError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};
// libjpeg requires that error_exit does not return, so a fatal error jumps back to the setjmp in
// LibjpegDecode, which then returns false.
void JumpExit(j_common_ptr c) { longjmp(reinterpret_cast<JumpError*>(c->err)->jump, 1); }

// Nothing with a destructor may be created in this function, because longjmp would skip it. The
// decompressor, error handler and buffers therefore live in the caller, which also cleans up on
// both outcomes.
bool LibjpegDecode(jpeg_decompress_struct* d, JumpError* err, const std::vector<uint8_t>& file, uint8_t* out) {
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(d);
  jpeg_mem_src(d, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(d, TRUE);
  // Reading the header picks a default output colour space, so this must come after it and before
  // the start call, which fixes the output layout.
  d->out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(d);
  while (d->output_scanline < d->output_height) {
    // jpeg_read_scanlines advances output_scanline, which ends the loop. Row 10 starts at byte 10
    // * 1280 * 4 = 51,200.
    JSAMPROW row = out + size_t{d->output_scanline} * d->output_width * 4;
    jpeg_read_scanlines(d, &row, 1);
  }
  jpeg_finish_decompress(d);
  return true;
}

void LibjpegBgra(benchmark::State& state) {
  const auto& file = JpegFile();
  std::vector<uint8_t> out(size_t{kW} * kH * 4);
  for (auto _ : state) {
    jpeg_decompress_struct d{};
    JumpError err{};
    // The error manager must be in place before the decompressor is created, as creation itself
    // can report errors. error_exit is replaced afterwards because jpeg_std_error fills in all the
    // handlers.
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JumpExit;
    if (!LibjpegDecode(&d, &err, file, out.data())) state.SkipWithError("decode failed");
    // Runs after failure too. Since d began zeroed, destroying it is harmless even when creation
    // did not get as far as allocating.
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(EnginePng)->Unit(benchmark::kMillisecond);
BENCHMARK(LibpngSimplified)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(LibjpegBgra)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios, engine / library (goal: at most 1.15)\n");
  // These benchmarks are registered without UseRealTime, so their names have no suffix. The stored
  // values are still real time per iteration.
  reporter.PrintRatio("PNG decode / png_image_finish_read", "EnginePng", "LibpngSimplified");
  reporter.PrintRatio("JPEG decode / libjpeg-turbo BGRA", "EngineJpeg", "LibjpegBgra");
  benchmark::Shutdown();
  return 0;
}
