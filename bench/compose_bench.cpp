// Composition of a 1280x720 frame of eight layers by the engine (one and two pixel workers) against
// pixman compositing the same layers OVER the same rectangles, and against copying the frame; then
// the same for small random dirty rectangles. Prints the ratios.
//
// pixman is loaded at run time (libpixman-1.so.0), so the benchmark needs no link line of its own;
// without the library only the engine and memcpy run.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/blend_tables.h"
#include "graphics/compose_folder.h"
#include "graphics/pixel_kernels.h"
#include "graphics/pixel_workers.h"
#include "ratio_reporter.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

// ---- The few pixman declarations used (pixman 0.42 ABI) ------------------------------------------

struct PixmanImage;
struct PixmanColor {
  uint16_t red, green, blue, alpha;
};
constexpr uint32_t kPixmanA8R8G8B8 = 0x20028888;
constexpr uint32_t kPixmanX8R8G8B8 = 0x20020888;
constexpr uint32_t kPixmanA8 = 0x08018000;
constexpr int kPixmanOpOver = 3;

// Entry points looked up by name; they may be called only after Load has returned true, which the
// rest of the file tracks in pixman_loaded.
struct Pixman {
  PixmanImage* (*create_bits)(uint32_t format, int w, int h, uint32_t* bits, int stride);
  PixmanImage* (*create_solid_fill)(const PixmanColor* color);
  int (*unref)(PixmanImage* image);
  void (*composite32)(int op, PixmanImage* src, PixmanImage* mask, PixmanImage* dst, int32_t sx, int32_t sy, int32_t mx,
                      int32_t my, int32_t dx, int32_t dy, int32_t w, int32_t h);
  bool Load() {
    // The library handle is not closed, so the function pointers stay valid until the process
    // ends.
    void* lib = dlopen("libpixman-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    create_bits = reinterpret_cast<decltype(create_bits)>(dlsym(lib, "pixman_image_create_bits"));
    create_solid_fill = reinterpret_cast<decltype(create_solid_fill)>(dlsym(lib, "pixman_image_create_solid_fill"));
    unref = reinterpret_cast<decltype(unref)>(dlsym(lib, "pixman_image_unref"));
    composite32 = reinterpret_cast<decltype(composite32)>(dlsym(lib, "pixman_image_composite32"));
    return create_bits && create_solid_fill && unref && composite32;
  }
};
Pixman pixman;
bool pixman_loaded = false;

// ---- The scene -------------------------------------------------------------------------------------

constexpr int32_t kW = 1280, kH = 720;

// Position and size in frame pixels; x and y may be negative, and a layer may hang over any edge.
// Opacity runs up to 256, which means full.
struct Layer {
  const char* name;
  int32_t x, y, w, h;
  int16_t opacity;
  uint8_t has_alpha;
  bool masked;
};

// Listed from bottom to top. The background is opaque and covers the whole frame, so what an
// earlier composition left there cannot show through.
const Layer kLayers[] = {
    {"bg", 0, 0, kW, kH, 256, 0, false},         {"s1", -60, 100, 256, 256, 256, 1, false},
    {"s2", 1150, 480, 300, 260, 256, 1, false},  {"s3", 500, -80, 280, 200, 256, 1, false},
    {"s4", 200, 400, 240, 300, 128, 1, false},   {"s5", 900, 150, 256, 256, 128, 1, false},
    {"s6", 1100, -40, 260, 220, 128, 1, false},  {"ruled", 320, 180, 640, 360, 256, 0, true},
    {"message", 0, 520, kW, 200, 179, 0, false},
};

// The colour is not multiplied by alpha here; the engine gets it as it is, and BuildPixmanScene
// premultiplies its own copy.
uint32_t SpritePixel(int32_t x, int32_t y, int32_t w, int32_t h) {
  const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
  const double r = std::sqrt(dx * dx + dy * dy) * 2.0;  // 0 centre, 1 edge of the inscribed ellipse
  // Opaque up to r = 0.7, then a linear fade to 0 at r = 1: r = 0.85 gives 0.15 / 0.3 * 255, cut
  // to 127.
  const int a = r < 0.7 ? 255 : r > 1.0 ? 0 : static_cast<int>((1.0 - r) / 0.3 * 255.0);
  return uint32_t(a) << 24 | uint32_t((x * 3) & 255) << 16 | uint32_t((y * 5) & 255) << 8 | uint32_t((x + y) & 255);
}

uint32_t OpaquePixel(int32_t x, int32_t y) {
  return 0xFF000000u | uint32_t((x ^ y) & 255) << 16 | uint32_t((x * 7) & 255) << 8 | uint32_t((y * 3) & 255);
}

struct Scene {
  ObjectTreeNode* w0 = nullptr;
  // pixman mirrors: the same pixels (premultiplied for alpha layers) and the same frame size.
  std::vector<std::vector<uint32_t>> bits;
  std::vector<PixmanImage*> images;
  // Runs parallel to kLayers, with null for a layer that needs no mask.
  std::vector<PixmanImage*> masks;
  std::vector<uint8_t> rule_a8;
  std::vector<uint32_t> frame;
  PixmanImage* dst = nullptr;
};

Scene scene;

void BuildEngineScene() {
  ResetTestCgTree(kW, kH);
  InstallPixelKernels(3);
  FillBlendTables();
  scene.w0 = AddTestCgFolder("W0", 1, kW, kH);
  ObjectTreeNode* rule = AddTestCg("W0/rule", 1, 640, 360, 0);
  // The rule picture serves as a mask for another layer, so it is hidden to keep it from being
  // composed as a layer itself.
  CgRecordOf(rule)->visible = 0;
  // A horizontal ramp over the full byte range: x = 0 gives 0, x = 319 gives 127, x = 639 gives
  // 255.
  FillCgPixels(CgRecordOf(rule), [](int32_t x, int32_t) { return uint32_t(x * 255 / 639); });
  // The rule has order 1, so the layers follow from 2 in the sequence of kLayers.
  int64_t order = 2;
  for (const Layer& l : kLayers) {
    char path[32];
    std::snprintf(path, sizeof(path), "W0/%s", l.name);
    CgRecord* r = CgRecordOf(AddTestCg(path, order++, l.w, l.h, 0));
    r->x = l.x;
    r->y = l.y;
    r->opacity = l.opacity;
    r->has_alpha = l.has_alpha;
    if (l.has_alpha) {
      FillCgPixels(r, [&](int32_t x, int32_t y) { return SpritePixel(x, y, l.w, l.h); });
    } else {
      FillCgPixels(r, OpaquePixel);
    }
    if (l.masked) {
      // The mask is named relative to the layer's folder: "rule" here is the picture created as
      // "W0/rule".
      SetCgMaskPath(r, "rule");
      r->mask_level = 128;
      r->mask_softness = 64;
    }
  }
}

// Needs the result of Pixman::Load. The mirror is for timing alone: its ruled layer uses the ramp
// directly as alpha, without the engine's level and softness, and the two pictures are not
// compared.
void BuildPixmanScene() {
  if (!pixman_loaded) return;
  scene.frame.assign(size_t{kW} * kH, 0);
  scene.dst = pixman.create_bits(kPixmanA8R8G8B8, kW, kH, scene.frame.data(), kW * 4);
  scene.rule_a8.resize(size_t{640} * 360);
  for (int32_t y = 0; y < 360; ++y) {
    for (int32_t x = 0; x < 640; ++x) scene.rule_a8[size_t(y) * 640 + x] = uint8_t(x * 255 / 639);
  }
  for (const Layer& l : kLayers) {
    std::vector<uint32_t> px(size_t(l.w) * l.h);
    for (int32_t y = 0; y < l.h; ++y) {
      for (int32_t x = 0; x < l.w; ++x) {
        uint32_t p = l.has_alpha ? SpritePixel(x, y, l.w, l.h) : OpaquePixel(x, y);
        if (l.has_alpha) {
          const uint32_t a = p >> 24;
          // OVER expects premultiplied colour: a channel of 200 at alpha 128 becomes 200 * 128 /
          // 255 = 100.
          auto pm = [&](int shift) { return (((p >> shift) & 255) * a / 255) << shift; };
          p = a << 24 | pm(16) | pm(8) | pm(0);
        }
        px[size_t(y) * l.w + x] = p;
      }
    }
    // Moving the vector keeps its heap buffer, so the address given to create_bits stays good even
    // when bits grows for later layers.
    scene.bits.push_back(std::move(px));
    scene.images.push_back(pixman.create_bits(l.has_alpha ? kPixmanA8R8G8B8 : kPixmanX8R8G8B8, l.w, l.h,
                                              scene.bits.back().data(), l.w * 4));
    PixmanImage* mask = nullptr;
    if (l.masked) {
      mask = pixman.create_bits(kPixmanA8, 640, 360, reinterpret_cast<uint32_t*>(scene.rule_a8.data()), 640);
    } else if (l.opacity < 256) {
      // Scales opacity to pixman's 16-bit range: 128 gives 32767, 179 gives 45823. The colour
      // channels stay 0 because a mask of this kind acts through its alpha.
      const PixmanColor c{0, 0, 0, static_cast<uint16_t>(l.opacity * 65535 / 256)};
      mask = pixman.create_solid_fill(&c);
    }
    // Null is stored as well, so that masks[i] belongs to kLayers[i].
    scene.masks.push_back(mask);
  }
}

void ReleasePixmanScene() {
  if (!pixman_loaded) return;
  for (PixmanImage* image : scene.images) pixman.unref(image);
  for (PixmanImage* mask : scene.masks) {
    if (mask) pixman.unref(mask);
  }
  pixman.unref(scene.dst);
}

struct Rect {
  int32_t l, t, r, b;  // inclusive
};

void EngineCompose(const Rect& d) {
  CgRecord* w = CgRecordOf(scene.w0);
  // The corners are inclusive, as in Rect. They are set before each composition, so no call
  // depends on the rectangle of the one before.
  w->dirty = {d.l, d.t, d.r, d.b};
  w->has_dirty_rect = 1;
  ComposeCgFolder(scene.w0, 0);
}

void PixmanCompose(const Rect& d) {
  for (size_t i = 0; i < std::size(kLayers); ++i) {
    const Layer& l = kLayers[i];
    // Clips the layer to the rectangle with inclusive corners. For s1 on the whole frame x runs
    // from 0 to 195, so the source starts at column 60 and 196 columns are drawn.
    const int32_t x0 = std::max(l.x, d.l), y0 = std::max(l.y, d.t);
    const int32_t x1 = std::min(l.x + l.w - 1, d.r), y1 = std::min(l.y + l.h - 1, d.b);
    if (x0 > x1 || y0 > y1) continue;
    // The mask offset equals the source offset, because the ruled layer and its mask are both
    // 640x360; a solid mask is the same everywhere.
    pixman.composite32(kPixmanOpOver, scene.images[i], scene.masks[i], scene.dst, x0 - l.x, y0 - l.y, x0 - l.x,
                       y0 - l.y, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  }
}

const Rect kWhole{0, 0, kW - 1, kH - 1};

// FNV-1a of the composed frame with `workers` workers and the kernel set of `level`, to compare
// builds and worker counts: a faster composition must give the same bytes.
uint64_t FrameChecksum(int8_t workers, uint8_t level) {
  // The requested set is active just for this composition; set 3 is put back below, so the
  // benchmarks start from it whatever was checked before.
  InstallPixelKernels(level);
  if (workers > 0) StartPixelWorkers(workers);
  EngineCompose(kWhole);
  if (workers > 0) StopPixelWorkers();
  InstallPixelKernels(3);
  const CgRecord* w = CgRecordOf(scene.w0);
  uint64_t h = 1469598103934665603ull;
  // Hashes all 1280 * 720 * 4 = 3686400 bytes, alpha included, so a difference in any channel
  // shows. The product wraps at 64 bits, as FNV-1a intends.
  for (int64_t i = 0; i < int64_t{w->width} * w->height * 4; ++i) h = (h ^ w->pixels[i]) * 1099511628211ull;
  return h;
}

std::vector<Rect> RandomRects() {
  std::mt19937 rng(2024);
  // 1024 is a power of two, so the benchmarks can wrap their index with & 1023; another count
  // needs another mask there.
  std::vector<Rect> rects(1024);
  for (Rect& r : rects) {
    const int32_t w = 1 + int32_t(rng() % 64), h = 1 + int32_t(rng() % 64);
    // The range keeps the rectangle inside the frame: with w = 64 the left edge is at most 1216
    // and the right edge at most 1279.
    r.l = int32_t(rng() % (kW - w + 1));
    r.t = int32_t(rng() % (kH - h + 1));
    r.r = r.l + w - 1;
    r.b = r.t + h - 1;
  }
  return rects;
}
const std::vector<Rect> kRects = RandomRects();

// n workers; 0 runs every job on the calling thread.
void WithWorkers(int8_t n, benchmark::State& state, void (*body)(benchmark::State&)) {
  if (n > 0) StartPixelWorkers(n);
  body(state);
  if (n > 0) StopPixelWorkers();
}

void BM_EngineFrame(benchmark::State& state) {
  WithWorkers(static_cast<int8_t>(state.range(0)), state, [](benchmark::State& s) {
    for (auto _ : s) EngineCompose(kWhole);
  });
}

void BM_EngineFramePlainSet(benchmark::State& state) {
  // The plain set is compared with one worker; set 3 has to return afterwards because the kernel
  // choice is global and later benchmarks use it.
  InstallPixelKernels(1);
  WithWorkers(1, state, [](benchmark::State& s) {
    for (auto _ : s) EngineCompose(kWhole);
  });
  InstallPixelKernels(3);
}

void BM_PixmanFrame(benchmark::State& state) {
  if (!pixman_loaded) {
    state.SkipWithError("libpixman-1.so.0 not found");
    return;
  }
  for (auto _ : state) PixmanCompose(kWhole);
}

void BM_MemcpyFrame(benchmark::State& state) {
  // Filling both buffers touches their pages beforehand, so page faults do not count as copying
  // time.
  std::vector<uint8_t> a(size_t{kW} * kH * 4, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

void BM_EngineDirtyRects(benchmark::State& state) {
  WithWorkers(static_cast<int8_t>(state.range(0)), state, [](benchmark::State& s) {
    size_t i = 0;
    // The index starts at 0 in each call and wraps after 1023, so engine and pixman walk the same
    // rectangles in the same order.
    for (auto _ : s) EngineCompose(kRects[i++ & 1023]);
  });
}

void BM_PixmanDirtyRects(benchmark::State& state) {
  if (!pixman_loaded) {
    state.SkipWithError("libpixman-1.so.0 not found");
    return;
  }
  size_t i = 0;
  for (auto _ : state) PixmanCompose(kRects[i++ & 1023]);
}

// The argument is the worker count and ends up in the run name, as in
// "BM_EngineFrame/2/real_time".
BENCHMARK(BM_EngineFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EngineFramePlainSet)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PixmanFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EngineDirtyRects)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PixmanDirtyRects)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Loading comes before BuildPixmanScene, which does nothing without the library; the engine
  // scene must stand before the first checksum.
  pixman_loaded = pixman.Load();
  BuildEngineScene();
  BuildPixmanScene();
  const uint64_t simd = FrameChecksum(0, 3);
  std::printf("frame checksum: SIMD set %016llx, plain set %016llx\n", static_cast<unsigned long long>(simd),
              static_cast<unsigned long long>(FrameChecksum(0, 1)));
  // A mismatch is reported but does not stop the run, so the timings below are printed either way.
  for (int8_t n = 1; n <= kMaxPixelWorkers; ++n) {
    if (FrameChecksum(n, 3) != simd) std::printf("frame with %d workers differs from the frame without\n", n);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios (below 1: the engine is faster)\n");
  reporter.PrintWorkerRatios("engine", "BM_EngineFrame", "pixman, frame", "BM_PixmanFrame/real_time");
  reporter.PrintRatio("engine plain set 1 worker / pixman, frame", "BM_EngineFramePlainSet/real_time",
                      "BM_PixmanFrame/real_time");
  reporter.PrintWorkerRatios("engine", "BM_EngineFrame", "memcpy of the frame", "BM_MemcpyFrame/real_time");
  reporter.PrintWorkerRatios("engine", "BM_EngineDirtyRects", "pixman, 1-64 px rects", "BM_PixmanDirtyRects/real_time");
  benchmark::Shutdown();
  // The images go after the last benchmark that draws with them; their pixel buffers belong to
  // scene and outlive them.
  ReleasePixmanScene();
  ClearTestCgTree();
  return 0;
}
