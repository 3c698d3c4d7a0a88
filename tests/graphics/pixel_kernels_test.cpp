// Each kernel of both sets against a byte-by-byte model of what that set computes, over random
// lengths, contents and misaligned runs; and the cases where the two sets differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "graphics/alloc_zeroed.h"
#include "graphics/blend_tables.h"
#include "graphics/pixel_kernels.h"

namespace {

// Runs a pixel kernel and a scalar model on two identical copies of random buffers and requires
// equal bytes afterwards, guard bytes included. MakeRuns draws the buffers, Check clones them and
// compares the results, and the test bodies supply the kernel call and its model as a pair of
// lambdas. Kernels and models share the global blend tables, so FillBlendTables has to run first
// and the mask weights must be rebuilt for each new level, softness and opacity. The models walk a
// run in the same stages as the kernels (alignment, groups of eight bytes, remainder), because the
// rounding can change from one stage to the next. The named cases after the random ones pin
// hand-computed bytes, and the last tests cover the choice of a kernel set and the zeroed
// allocation.
enum class Set { kPlain, kSimd };

const PixelKernelTable& Kernels(Set set) { return set == Set::kPlain ? PlainPixelKernels : SimdPixelKernels; }

// ---- Models: what each set computes, byte by byte ---------------------------------------------

int Lerp(int d, int s, int a) { return d + (((s - d) * a) >> 8); }
// Wraps modulo 256 and does not clamp: -1 becomes 255. A formula that can leave 0..255 therefore
// needs its own min or max before this call.
uint8_t B8(int v) { return static_cast<uint8_t>(v & 0xFF); }
bool Misaligned8(const uint8_t* p) { return (reinterpret_cast<uintptr_t>(p) & 7) != 0; }
// Groups are counted from begin, not from 0: begin 3 and n 20 leave 17 bytes, two whole groups, so
// the result is 19 and one byte remains.
int GroupedEnd(int begin, int n) { return begin + (n - begin) / 8 * 8; }

// Single pixels until the destination is 8-aligned (SIMD set only); returns where groups start.
template <class PixelFn>
int AlignByPixels(Set set, uint8_t* d, int n, PixelFn pixel) {
  int i = 0;
  if (set == Set::kSimd) {
    // An address that is 4 past an 8-byte boundary needs one pixel here. One that is not a
    // multiple of 4 never becomes 8-aligned in steps of 4, so this loop then takes all whole
    // pixels and leaves no group.
    for (; i + 4 <= n && Misaligned8(d + i); i += 4) pixel(i);
  }
  return i;
}

// The destination's alpha is not touched. A weight of 256 gives the source exactly, since the
// shift by 8 undoes the multiplication.
void LerpPixel(uint8_t* d, const uint8_t* s, int w) {
  for (int c = 0; c < 3; ++c) d[c] = B8(Lerp(d[c], s[c], w));
}

// Weight 128 has a separate averaging path for whole groups; with other weights both sets use the
// plain formula for the full run.
void ModelLerpConst(Set set, uint8_t* d, const uint8_t* s, int a, int n) {
  int i = 0;
  if (a == 128) {
    if (set == Set::kSimd) {
      // This kernel aligns byte by byte, unlike the pixel kernels, so it reaches an 8-byte
      // boundary from any address if the run is long enough.
      for (; i < n && Misaligned8(d + i); ++i) d[i] = B8(Lerp(d[i], s[i], a));
    }
    for (int end = GroupedEnd(i, n); i < end; ++i) {
      // The SIMD average rounds up, while the plain one halves each byte first and loses both low
      // bits: 3 and 5 give 4 in the SIMD set and 1 + 2 = 3 in the plain set.
      d[i] = set == Set::kSimd ? B8((d[i] + s[i] + 1) >> 1) : B8((d[i] >> 1) + (s[i] >> 1));
    }
  }
  for (; i < n; ++i) d[i] = B8(Lerp(d[i], s[i], a));
}

void ModelAlphaLerp(Set set, uint8_t* d, const uint8_t* s, int n) {
  // The added 1 turns alpha 255 into weight 256, at which a single pixel takes the source colour
  // exactly.
  auto single = [&](int i) { LerpPixel(d + i, s + i, s[i + 3] + 1); };
  int i = AlignByPixels(set, d, n, single);
  for (int end = GroupedEnd(i, n); i < end; i += 4) {
    const int sa = s[i + 3];
    // Whole groups blend all four channels, so the destination's alpha changes here, while single
    // pixels before and after the groups keep theirs.
    for (int c = 0; c < 4; ++c) {
      const int dv = d[i + c], sv = s[i + c];
      // The SIMD form floors the two products separately: 200 onto 200 at alpha 128 gives 100 + 99
      // = 199. The plain form halves the difference so that it fits a shift by 7; the floor of a
      // negative odd difference can carry the result below 0, hence the max.
      d[i + c] = set == Set::kSimd ? B8(std::min(255, ((sv * sa) >> 8) + ((dv * (255 - sa)) >> 8)))
                                   : B8(std::max(0, dv + ((sa * ((sv - dv) >> 1)) >> 7)));
    }
  }
  for (; i + 4 <= n; i += 4) single(i);
}

void ModelAlphaLerpOpacity(Set set, uint8_t* d, const uint8_t* s, int op, int n) {
  auto single = [&](int i) { LerpPixel(d + i, s + i, ((s[i + 3] * op) >> 8) + 1); };
  int i = AlignByPixels(set, d, n, single);
  for (int end = GroupedEnd(i, n); i < end; i += 4) {
    const int w = (s[i + 3] * op) >> 8;
    for (int c = 0; c < 4; ++c) {
      const int dv = d[i + c], sv = s[i + c];
      // The plain weights add up to 257, yet the sum still fits a byte: 255 onto 255 gives 65535
      // >> 8 = 255. So no clamp is needed on this side.
      d[i + c] = set == Set::kSimd ? B8(std::min(255, ((sv * w) >> 8) + ((dv * (255 - w)) >> 8)))
                                   : B8((dv * (256 - w) + sv * (w + 1)) >> 8);
    }
  }
  for (; i + 4 <= n; i += 4) {
    if (set == Set::kSimd) {
      single(i);
    } else {
      const int w = (s[i + 3] * op) >> 8;
      // The plain remainder floors each product by itself, where the group floors their sum. With
      // both bytes 1 and w = 128 the group gives 257 >> 8 = 1 and this line gives 0 + 0.
      for (int c = 0; c < 3; ++c) d[i + c] = B8(((d[i + c] * (256 - w)) >> 8) + ((s[i + c] * (w + 1)) >> 8));
    }
  }
}

void MaskTablePixel(uint8_t* d, const uint8_t* s, const uint8_t* m) {
  // One weight serves the whole pixel, looked up by the first of its four mask bytes; the other
  // three are not read.
  const int w = MaskWeightTable[m[0]];
  // Weight 1 needs this exit: the floor of a small negative difference is -1, so 7 toward 99 would
  // become 8 and not stay 7.
  if (w <= 1) return;
  for (int c = 0; c < 3; ++c) d[c] = B8(d[c] - (((d[c] - s[c]) * w) >> 8));
}

void ModelMaskLerp(Set set, uint8_t* d, const uint8_t* s, const uint8_t* m, int level, int softness, int n) {
  // At softness 256 the SIMD set takes its weights from the table as the plain set does, so both
  // give the same bytes there.
  if (set == Set::kPlain || softness == 256) {
    for (int i = 0; i + 4 <= n; i += 4) MaskTablePixel(d + i, s + i, m + i);
    return;
  }
  const int64_t h = softness >> 1;
  // In the groups the weight is a straight line in the mask byte, clamped to 1..256. With softness
  // 128 and level 128, h is 64 and c is 8320 - 16384 = -8064: mask 126 gives weight 1, 127 gives
  // 65, 128 gives 129 and 130 or more gives 256. The opacity has no part in this; it enters
  // through the table alone.
  const int64_t c = int64_t{level} * (1 + h) - int64_t{128} * softness;
  int i = 0;
  for (int end = GroupedEnd(0, n); i < end; ++i) {
    const int64_t w = std::min<int64_t>(255, std::max<int64_t>(0, m[i] * h + c)) + 1;
    // Each byte, alpha included, uses the mask byte at its own index. Weight 1 leaves the byte
    // alone because both products floor to 0, and weight 256 gives the source.
    d[i] = B8(static_cast<int>(d[i] + ((s[i] * w) >> 8) - ((d[i] * w) >> 8)));
  }
  // The bytes after the last group go back to the table, still with one mask byte for each data
  // byte.
  for (; i < n; ++i) {
    const int w = MaskWeightTable[m[i]];
    if (w > 1) d[i] = B8(d[i] - (((d[i] - s[i]) * w) >> 8));
  }
}

// The result goes to a third buffer, and neither set has an alignment stage, so groups are counted
// from the start of the run.
void ModelLerp3(Set set, uint8_t* out, const uint8_t* a, const uint8_t* b, int t, int n) {
  int i = 0;
  if (t == 128) {
    for (int end = GroupedEnd(0, n); i < end; ++i) {
      out[i] = set == Set::kSimd ? B8((a[i] + b[i] + 1) >> 1) : B8((a[i] >> 1) + (b[i] >> 1));
    }
  }
  for (; i < n; ++i) out[i] = B8(Lerp(a[i], b[i], t));
}

// Truncates and does not round: 254 gives 0. The models rely on this exact quotient.
int Div255(int x) { return x / 255; }

void ModelMultiply(uint8_t* d, const uint8_t* s, int n) {
  int i = 0;
  // Whole pixels replace the division by 255 with s + 1 and a shift; the remainder divides. The
  // two can differ by one: d = 2 and s = 127 give 256 >> 8 = 1 here and 254 / 255 = 0 below.
  for (; i < n / 4 * 4; ++i) d[i] = B8((d[i] * (s[i] + 1)) >> 8);
  for (; i < n; ++i) d[i] = B8(Div255(s[i] * d[i]));
}

void ModelScreen(Set set, uint8_t* d, const uint8_t* s, int n) {
  int i = 0;
  for (int end = GroupedEnd(0, n); i < end; ++i) {
    const int dv = d[i], sv = s[i];
    // The SIMD form needs its clamp: 255 on 255 is 510 - 254 = 256. The plain form multiplies by s
    // + 1 and arrives at 510 - 255 = 255 without one.
    d[i] = set == Set::kSimd ? B8(std::min(255, sv + dv - ((dv * sv) >> 8))) : B8(sv + dv - ((dv * (sv + 1)) >> 8));
  }
  for (; i < n; ++i) d[i] = B8(s[i] + d[i] - Div255(s[i] * d[i]));
}

void ModelAddScaled(uint8_t* d, const uint8_t* s, int k, int n) {
  int i = 0;
  // Groups scale the source and then saturate the sum, while the remainder saturates the full sum
  // first and scales the increase that is left.
  for (int end = GroupedEnd(0, n); i < end; ++i) d[i] = B8(std::min(255, d[i] + ((s[i] * k) >> 8)));
  for (; i < n; ++i) d[i] = B8(d[i] + (((std::min(255, d[i] + s[i]) - d[i]) * k) >> 8));
}

void ModelBoxAverage(Set set, uint8_t* d, const uint8_t* s, int row_pixels, int count) {
  const uint8_t* b = s + row_pixels * 4;
  // The SIMD set writes output pixels in pairs; with an odd count the last one falls to the exact
  // average.
  const int grouped = set == Set::kSimd ? count / 2 * 2 : 0;
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < 4; ++c) {
      const int p = i * 8 + c;
      const int p00 = s[p], p01 = s[p + 4], p10 = b[p], p11 = b[p + 4];
      if (i < grouped) {
        auto avg = [](int x, int y) { return (x + y + 1) >> 1; };
        // Averages vertically, then horizontally, rounding up each time. Bytes 0, 0, 0 and a lower
        // right 1 give 1 here, where the exact average gives 1 / 4 = 0.
        d[i * 4 + c] = B8(avg(avg(p00, p10), avg(p01, p11)));
      } else {
        d[i * 4 + c] = B8((p00 + p01 + p10 + p11) / 4);
      }
    }
  }
}

// The caller passes the destination alpha, so the same pixel model also serves the kernel that
// scales it first.
void OverModelPixel(uint8_t* d, const uint8_t* s, int da) {
  const int sa = s[3];
  const int oa = da + sa - Div255(da * sa);
  // The weight is the source's share of the result alpha: da = 128 and sa = 128 give oa = 192 and
  // w = 32768 / 192 = 170. The result alpha is 0 when both alphas are 0, and the test then avoids
  // the division and keeps the colour.
  const int w = oa == 0 ? 0 : 256 * sa / oa;
  for (int c = 0; c < 3; ++c) d[c] = B8(Lerp(d[c], s[c], w));
  d[3] = B8(oa);
}

void ModelOverOpacity(uint8_t* d, const uint8_t* s, int op, int n) {
  for (int i = 0; i + 4 <= n; i += 4) {
    const int sa = s[i + 3], da = d[i + 3];
    const int oa = da + (((sa - Div255(da * sa)) * op) >> 8);
    // Opacity shrinks the result alpha as well, so the quotient can pass 256. Onto alpha 0 with sa
    // = 255 and op = 2, oa is 1 and the product 130560; the cap at 65536 is full weight and stops
    // the colour at the source.
    const int w = oa == 0 ? 0 : std::min(65536, (256 * sa / oa) * op);
    for (int c = 0; c < 3; ++c) d[i + c] = B8(d[i + c] + (((s[i + c] - d[i + c]) * w) >> 16));
    d[i + 3] = B8(oa);
  }
}

void ModelOverDestScaleOpacity(uint8_t* d, const uint8_t* s, int k, int op, int n) {
  for (int i = 0; i + 4 <= n; i += 4) {
    const int sa = s[i + 3];
    const int da = (d[i + 3] * k) >> 8;
    // Here the alpha product uses sa + 1 and a shift in place of the division by 255, so the
    // result can differ from the other opacity model even at a scale of 256.
    const int oa = (da + (((sa - (((sa + 1) * da) >> 8)) * op) >> 8)) & 0xFF;
    for (int c = 0; c < 3; ++c) {
      const int dv = d[i + c], sv = s[i + c];
      const int q = ((sv - dv) * op) >> 8;
      // Dividing by oa + 1 avoids a zero divisor. The shift above floors while this division
      // truncates, so a negative step may overshoot the source; the clamp below stops it there.
      const int t = q * sa >= 0 ? (q * sa) / (oa + 1) : -((-q * sa) / (oa + 1));  // toward zero
      d[i + c] = B8(std::clamp(dv + t, std::min(dv, sv), std::max(dv, sv)));
    }
    d[i + 3] = B8(oa);
  }
}

// ---- Harness -------------------------------------------------------------------------------------

// A run at a chosen offset from a 16-byte boundary, with guard bytes on both sides. The offset is
// taken from the boundary, not from where the heap put the buffer, so each case meets the same
// alignment paths on every run.
struct GuardedRun {
  static constexpr int kGuard = 16;
  std::vector<uint8_t> buf;
  int phase = 0;
  int len = 0;
  // Points into buf, so a plain copy of this struct would still refer to the old buffer. Clone
  // places a new run for that reason.
  uint8_t* p = nullptr;

  void Place(int run_phase, int run_len) {
    phase = run_phase;
    len = run_len;
    // Room for the guards on both sides, up to 15 bytes of rounding and a phase of up to 15.
    buf.assign(static_cast<size_t>(len) + 3 * kGuard + 16, 0);
    const uintptr_t base = reinterpret_cast<uintptr_t>(buf.data()) + kGuard;
    // Rounds up to the next 16-byte boundary and then adds the phase. If the buffer starts 8 past
    // a boundary, the run starts at byte 16 + 8 + phase, so a full guard always fits in front.
    p = buf.data() + ((base + 15) & ~uintptr_t{15}) - reinterpret_cast<uintptr_t>(buf.data()) + phase;
  }
  uint8_t* WindowBegin() const { return p - kGuard; }
  size_t WindowSize() const { return static_cast<size_t>(len) + 2 * kGuard; }
  std::vector<uint8_t> Window() const { return {WindowBegin(), WindowBegin() + WindowSize()}; }
  // The same bytes around a run of the same phase in a fresh buffer.
  GuardedRun Clone() const {
    GuardedRun r;
    r.Place(phase, len);
    std::memcpy(r.WindowBegin(), WindowBegin(), WindowSize());
    return r;
  }
};

// Three buffers and bare pointers to their runs for the lambdas. The pointers must be set again
// with Bind whenever the buffers are placed anew.
struct Runs {
  GuardedRun d, s, a;
  uint8_t* dst;
  uint8_t* src;
  uint8_t* aux;
  void Bind() { dst = d.p, src = s.p, aux = a.p; }
  Runs Clone() const {
    Runs r{d.Clone(), s.Clone(), a.Clone(), nullptr, nullptr, nullptr};
    r.Bind();
    return r;
  }
};

// The SIMD set runs on 16-byte vectors, or on 32-byte ones for its busiest loops where the processor
// allows; both must give the model's bytes.
struct Variant {
  Set set;
  bool wide;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter
// of a failed test.
void PrintTo(const Variant& v, std::ostream* os) {
  *os << (v.set == Set::kPlain ? "plain" : "SIMD") << (v.wide ? ", 32-byte" : "");
}

class KernelTest : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    FillBlendTables();
    // The skip returns from SetUp before the wide switch is set, and GoogleTest then leaves out
    // the test body, so 32-byte instructions are not reached on a processor without them.
    if (GetParam().wide && !__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    SimdWideVectors = GetParam().wide ? 1 : 0;
  }
  // The switch is global; resetting it keeps the wide loops out of tests that do not use this
  // fixture.
  void TearDown() override { SimdWideVectors = 0; }

  uint8_t RandomByte() {
    // Extremes often: they are where the formulas split.
    switch (rng_() % 8) {
      case 0: return 0;
      case 1: return 255;
      case 2: return static_cast<uint8_t>(1 + rng_() % 2);
      case 3: return static_cast<uint8_t>(127 + rng_() % 3);
      default: return static_cast<uint8_t>(rng_());
    }
  }

  // `extra` lengthens the source and the aux run but not the destination, for a kernel that reads
  // more than it writes.
  Runs MakeRuns(int n, int extra) {
    Runs r;
    auto make = [&](GuardedRun& run, int len) {
      run.Place(static_cast<int>(rng_() % 16), len);
      // The guards get random bytes too, and the clone copies them, so a write outside the run
      // shows up as a difference.
      for (uint8_t* b = run.WindowBegin(); b != run.WindowBegin() + run.WindowSize(); ++b) *b = RandomByte();
    };
    make(r.d, n);
    make(r.s, n + extra);
    make(r.a, n + extra);
    r.Bind();
    // Often, stretches of wholly opaque or wholly transparent source pixels (the shortcuts of the
    // alpha kernels), at random pixel phase.
    if (rng_() % 2) {
      const int phase = static_cast<int>(rng_() % 4);
      for (int p = phase; p + 3 < n + extra; p += 4) {
        // Drawn again after eight pixels: 0 makes the stretch transparent, 1 opaque, and 2 leaves
        // its random bytes.
        if (p % 32 == phase) alpha_run_ = rng_() % 3;
        if (alpha_run_ < 2) r.src[p + 3] = alpha_run_ ? 255 : 0;
      }
    }
    // Often, a mask (aux) in flat stretches, as a rule's dark and bright areas are.
    if (rng_() % 2) {
      uint8_t flat = 0;
      for (int p = 0; p < n + extra; ++p) {
        // Stretches of 24 bytes do not line up with 16-byte vectors: bytes 0 to 15 are uniform,
        // while bytes 16 to 31 mix two values.
        if (p % 24 == 0) flat = RandomByte();
        r.aux[p] = flat;
      }
    }
    return r;
  }

  // Runs `impl` on one copy and `model` on another; all bytes of all buffers must agree.
  void Check(int n, int extra, const std::function<void(Runs&)>& impl, const std::function<void(Runs&)>& model,
             const char* what) {
    Runs a = MakeRuns(n, extra);
    // The clone must be taken before the kernel runs, or the model would start from finished
    // output.
    Runs b = a.Clone();
    const std::vector<uint8_t> src_before = a.s.Window(), aux_before = a.a.Window();
    impl(a);
    model(b);
    // The model follows the kernel's alignment steps, so both must see the same phase.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(a.dst) & 15, static_cast<uintptr_t>(a.d.phase));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(b.dst) & 15, static_cast<uintptr_t>(a.d.phase));
    // A failed ASSERT leaves this function but not the calling test, so the remaining rounds still
    // run.
    ASSERT_EQ(a.d.Window(), b.d.Window()) << what << " n=" << n << " dst%16=" << a.d.phase;
    ASSERT_EQ(a.s.Window(), src_before) << what << " changed a source";
    ASSERT_EQ(a.a.Window(), aux_before) << what << " changed a source";
  }

  // Lengths run from 0 to 159, so empty runs and runs shorter than one group occur as well.
  int RandomLength(bool pixels) {
    int n = static_cast<int>(rng_() % 160);
    return pixels ? n / 4 * 4 : n;
  }

  // The fixed seed makes a failure repeatable. GoogleTest builds a new fixture for each test, so
  // each one starts the sequence afresh.
  std::mt19937 rng_{12345};
  uint32_t alpha_run_ = 0;
};

constexpr int kRounds = 400;

TEST_P(KernelTest, ByteKernelsMatchTheirModels) {
  const Set set = GetParam().set;
  const PixelKernelTable& k = Kernels(set);
  for (int round = 0; round < kRounds; ++round) {
    const int n = RandomLength(false);
    // Weight 128 is forced in a quarter of the rounds because it selects the averaging path, which
    // a uniform draw would seldom reach.
    const int a = static_cast<int>(rng_() % 4 == 0 ? 128 : rng_() % 256);
    Check(
        n, 0, [&](Runs& r) { k.KernelLerpConst(r.dst, r.src, a, n); },
        [&](Runs& r) { ModelLerpConst(set, r.dst, r.src, a, n); }, "slot 4");
    const int t = static_cast<int>(rng_() % 4 == 0 ? 128 : 1 + rng_() % 256);
    Check(
        n, 0, [&](Runs& r) { k.KernelLerp3(r.dst, r.src, r.aux, t, n); },
        [&](Runs& r) { ModelLerp3(set, r.dst, r.src, r.aux, t, n); }, "slot 8");
    Check(
        n, 0, [&](Runs& r) { k.KernelAddSaturate(r.dst, r.src, n); },
        [&](Runs& r) {
          for (int i = 0; i < n; ++i) r.dst[i] = B8(std::min(255, r.dst[i] + r.src[i]));
        },
        "slot 9");
    const int kk = static_cast<int>(rng_() % 257);
    Check(
        n, 0, [&](Runs& r) { k.KernelAddScaled(r.dst, r.src, kk, n); },
        [&](Runs& r) { ModelAddScaled(r.dst, r.src, kk, n); }, "slot 10");
    Check(
        n, 0, [&](Runs& r) { k.KernelSubtract(r.dst, r.src, n); },
        [&](Runs& r) {
          for (int i = 0; i < n; ++i) r.dst[i] = B8(std::max(0, r.src[i] - r.dst[i]));
        },
        "slot 11");
    Check(
        n, 0, [&](Runs& r) { k.KernelMultiply(r.dst, r.src, n); }, [&](Runs& r) { ModelMultiply(r.dst, r.src, n); },
        "slot 12");
    Check(
        n, 0, [&](Runs& r) { k.KernelScreen(r.dst, r.src, n); }, [&](Runs& r) { ModelScreen(set, r.dst, r.src, n); },
        "slot 13");
    const int op = static_cast<int>(rng_() % 257);
    Check(
        n, 0, [&](Runs& r) { k.KernelScreenOpacity(r.dst, r.src, op, n); },
        [&](Runs& r) {
          for (int i = 0; i < n; ++i) {
            const int d = r.dst[i], s = r.src[i];
            r.dst[i] = B8(d + (((s + d - Div255(s * d) - d) * op) >> 8));
          }
        },
        "slot 14");
    Check(
        n, 0, [&](Runs& r) { k.KernelMax(r.dst, r.src, n); },
        [&](Runs& r) {
          for (int i = 0; i < n; ++i) r.dst[i] = std::max(r.dst[i], r.src[i]);
        },
        "slot 15");
    Check(
        n, 0, [&](Runs& r) { k.KernelMin(r.dst, r.src, n); },
        [&](Runs& r) {
          for (int i = 0; i < n; ++i) r.dst[i] = std::min(r.dst[i], r.src[i]);
        },
        "slot 16");
    Check(
        n, 0, [&](Runs& r) { k.KernelLinearBurn(r.dst, r.src, n); },
        [&](Runs& r) {
          for (int i = 0; i < n; ++i) r.dst[i] = B8(std::max(0, r.dst[i] + r.src[i] - 255));
        },
        "slot 17");
    Check(
        n, 0, [&](Runs& r) { k.KernelLinearLight(r.dst, r.src, n); },
        [&](Runs& r) {
          for (int i = 0; i < n; ++i) r.dst[i] = B8(std::clamp(r.dst[i] + 2 * r.src[i] - 256, 0, 255));
        },
        "slot 18");
    const int value = static_cast<int>(rng_());
    Check(
        n, 0, [&](Runs& r) { k.KernelZeroFill(r.dst, n); }, [&](Runs& r) { std::memset(r.dst, 0, n); }, "slot 0");
    Check(
        n, 0, [&](Runs& r) { k.KernelFillBytes(r.dst, n, value); },
        [&](Runs& r) { std::memset(r.dst, value & 0xFF, n); }, "slot 1");
    const uint32_t pixel = static_cast<uint32_t>(rng_());
    Check(
        n, 0, [&](Runs& r) { k.KernelFillPixels(r.dst, n, pixel); },
        [&](Runs& r) {
          // Bytes after the last whole pixel must stay as they were: with n = 7 one pixel is
          // written and three bytes are kept.
          for (int i = 0; i + 4 <= n; i += 4) std::memcpy(r.dst + i, &pixel, 4);
        },
        "slot 2");
    Check(
        n, 0, [&](Runs& r) { k.KernelCopy(r.dst, r.src, n); }, [&](Runs& r) { std::memcpy(r.dst, r.src, n); },
        "slot 3");
  }
}

TEST_P(KernelTest, PixelKernelsMatchTheirModels) {
  const Set set = GetParam().set;
  const PixelKernelTable& k = Kernels(set);
  for (int round = 0; round < kRounds; ++round) {
    const int n = RandomLength(true);
    Check(
        n, 0, [&](Runs& r) { k.KernelAlphaLerp(r.dst, r.src, n); },
        [&](Runs& r) { ModelAlphaLerp(set, r.dst, r.src, n); }, "slot 5");
    const int op = static_cast<int>(rng_() % 257);
    Check(
        n, 0, [&](Runs& r) { k.KernelAlphaLerpOpacity(r.dst, r.src, op, n); },
        [&](Runs& r) { ModelAlphaLerpOpacity(set, r.dst, r.src, op, n); }, "slot 6");
    Check(
        n, 0, [&](Runs& r) { k.KernelOver(r.dst, r.src, n); },
        [&](Runs& r) {
          for (int i = 0; i + 4 <= n; i += 4) OverModelPixel(r.dst + i, r.src + i, r.dst[i + 3]);
        },
        "slot 20");
    Check(
        n, 0, [&](Runs& r) { k.KernelOverOpacity(r.dst, r.src, op, n); },
        [&](Runs& r) { ModelOverOpacity(r.dst, r.src, op, n); }, "slot 21");
    const int scale = static_cast<int>(rng_() % 257);
    Check(
        n, 0, [&](Runs& r) { k.KernelOverDestScale(r.dst, r.src, scale, n); },
        [&](Runs& r) {
          for (int i = 0; i + 4 <= n; i += 4) OverModelPixel(r.dst + i, r.src + i, (r.dst[i + 3] * scale) >> 8);
        },
        "slot 22");
    Check(
        n, 0, [&](Runs& r) { k.KernelOverDestScaleOpacity(r.dst, r.src, scale, op, n); },
        [&](Runs& r) { ModelOverDestScaleOpacity(r.dst, r.src, scale, op, n); }, "slot 23");
  }
}

TEST_P(KernelTest, MaskKernelMatchesItsModel) {
  const Set set = GetParam().set;
  const PixelKernelTable& k = Kernels(set);
  // Softness 256 selects the table path, 0 and 1 make h zero so that the mask has no influence in
  // the SIMD groups, and the negative values turn the slope around.
  const int softness_cases[] = {0, 1, 2, 7, 64, 128, 200, 254, 255, 256, 257, 300, -1, -40};
  for (int round = 0; round < kRounds; ++round) {
    const int n = RandomLength(true);
    const int level = static_cast<int>(rng_() % 257);
    const int softness = softness_cases[rng_() % std::size(softness_cases)];
    const int opacity = rng_() % 2 ? 256 : static_cast<int>(rng_() % 257);
    // Must come before Check, since the kernel and the model both read this table.
    BuildMaskWeightTable(level, softness, opacity);
    Check(
        n, 0, [&](Runs& r) { k.KernelMaskLerp(r.dst, r.src, r.aux, level, softness, n); },
        [&](Runs& r) { ModelMaskLerp(set, r.dst, r.src, r.aux, level, softness, n); }, "slot 7");
  }
}

TEST_P(KernelTest, BoxAverageMatchesItsModel) {
  const Set set = GetParam().set;
  const PixelKernelTable& k = Kernels(set);
  for (int round = 0; round < kRounds; ++round) {
    const int count = static_cast<int>(rng_() % 24);
    // Rows up to three pixels wider than needed show that the second row is found through
    // row_pixels and not through count.
    const int row_pixels = 2 * count + static_cast<int>(rng_() % 4);
    // src holds two source rows; only `count` output pixels are written.
    Check(
        count * 4, row_pixels * 8, [&](Runs& r) { k.KernelBoxAverage2x2(r.dst, r.src, row_pixels, count); },
        [&](Runs& r) { ModelBoxAverage(set, r.dst, r.src, row_pixels, count); }, "slot 19");
  }
}

INSTANTIATE_TEST_SUITE_P(BothSets, KernelTest,
                         ::testing::Values(Variant{Set::kPlain, false}, Variant{Set::kSimd, false},
                                           Variant{Set::kSimd, true}),
                         [](const auto& info) {
                           // GoogleTest requires these names to be unique and free of spaces and
                           // punctuation, so the printed form cannot be used here.
                           return info.param.set == Set::kPlain ? "Plain" : info.param.wide ? "SimdWide" : "Simd";
                         });

// ---- Cases named where the sets meet or part ----------------------------------------------------

// A 16-aligned block, so that a run starting at offset 0 is 8-aligned.
struct alignas(16) Row {
  uint8_t bytes[64];
};

TEST(KernelCases, SubtractIsSourceMinusDestination) {
  for (Set set : {Set::kPlain, Set::kSimd}) {
    Row d{}, s{};
    d.bytes[0] = 200, s.bytes[0] = 50;
    d.bytes[1] = 50, s.bytes[1] = 200;
    Kernels(set).KernelSubtract(d.bytes, s.bytes, 2);
    EXPECT_EQ(d.bytes[0], 0);
    EXPECT_EQ(d.bytes[1], 150);
  }
}

TEST(KernelCases, AddScaledGroupsAndRemainderDiffer) {
  for (Set set : {Set::kPlain, Set::kSimd}) {
    Row d{}, s{};
    std::memset(d.bytes, 200, 12);
    std::memset(s.bytes, 100, 12);
    Kernels(set).KernelAddScaled(d.bytes, s.bytes, 128, 12);
    // Twelve bytes make one group and a remainder of four. Byte 3 is in the group: 200 + (100 *
    // 128 >> 8) = 250.
    EXPECT_EQ(d.bytes[3], 250);
    // Byte 9 is in the remainder: the sum saturates at 255, and half of the increase of 55 is 27,
    // giving 227.
    EXPECT_EQ(d.bytes[9], 227);
  }
}

TEST(KernelCases, HalfWeightLerpDiffersBetweenSetsInWholeGroupsOnly) {
  Row d{}, s{};
  for (Set set : {Set::kPlain, Set::kSimd}) {
    std::memset(d.bytes, 1, 12);
    std::memset(s.bytes, 2, 12);
    Kernels(set).KernelLerpConst(d.bytes, s.bytes, 128, 12);
    // The group gives 0 + 1 = 1 in the plain set and (1 + 2 + 1) >> 1 = 2 in the SIMD set; byte 10
    // lies in the remainder, where both floor to 1.
    EXPECT_EQ(d.bytes[0], set == Set::kPlain ? 1 : 2);
    EXPECT_EQ(d.bytes[10], 1);
  }
}

TEST(KernelCases, AlphaBlendsKeepDestinationAlphaOnlyInSinglePixels) {
  Row d{}, s{};
  for (Set set : {Set::kPlain, Set::kSimd}) {
    for (int i = 0; i < 12; i += 4) {
      d.bytes[i] = d.bytes[i + 1] = d.bytes[i + 2] = 10, d.bytes[i + 3] = 20;
      s.bytes[i] = s.bytes[i + 1] = s.bytes[i + 2] = 250, s.bytes[i + 3] = 200;
    }
    Kernels(set).KernelAlphaLerp(d.bytes, s.bytes, 12);
    // Alpha 20 under a source alpha of 200 becomes 160 in both sets: 20 + (200 * 90 >> 7) in the
    // plain one, 156 + 4 in the SIMD one.
    EXPECT_NE(d.bytes[3], 20) << "a whole group blends alpha";
    EXPECT_EQ(d.bytes[11], 20) << "the single last pixel keeps it";
  }
}

TEST(KernelCases, PlainAlphaLerpNeverWrapsBelowZero) {
  // A black opaque source over an odd dark byte: the halved difference would step to -1.
  Row d{}, s{};
  for (int i = 0; i < 8; i += 4) d.bytes[i] = d.bytes[i + 1] = d.bytes[i + 2] = 1, d.bytes[i + 3] = 255;
  for (int i = 0; i < 8; i += 4) s.bytes[i + 3] = 255;
  PlainPixelKernels.KernelAlphaLerp(d.bytes, s.bytes, 8);
  EXPECT_EQ(d.bytes[0], 0);
  EXPECT_EQ(d.bytes[4], 0);
}

TEST(KernelCases, OverDestScaleOpacityStopsAtTheSource) {
  // The floored difference divided by a small result alpha: 15 toward 0 steps to -1 (a wrap to 255
  // if stored as it is); 100 toward 99 at opacity 1 onto alpha 0 steps 255 down (a black pixel).
  struct Case {
    uint8_t d, da, s, sa;
    int k, opacity;
    uint8_t want;
  };
  // In the first case the result alpha is 190 and the floored difference -12, so the step is
  // -(3060 / 191) = -16 and 15 would end at -1. In the last case the difference of 1 floors to 0
  // and the byte stays at 99.
  const Case cases[] = {{15, 12, 0, 255, 256, 188, 0}, {100, 0, 99, 255, 256, 1, 99}, {99, 0, 100, 255, 256, 1, 99}};
  for (Set set : {Set::kPlain, Set::kSimd}) {
    for (const Case& c : cases) {
      Row d{}, s{};
      const uint8_t dp[4] = {c.d, c.d, c.d, c.da}, sp[4] = {c.s, c.s, c.s, c.sa};
      std::memcpy(d.bytes, dp, 4);
      std::memcpy(s.bytes, sp, 4);
      Kernels(set).KernelOverDestScaleOpacity(d.bytes, s.bytes, c.k, c.opacity, 4);
      EXPECT_EQ(d.bytes[0], c.want) << int{c.d} << " toward " << int{c.s} << " at opacity " << c.opacity;
    }
  }
}

TEST(KernelCases, MaskWeightsOfOneOrLessLeaveThePixel) {
  FillBlendTables();
  BuildMaskWeightTable(256, 256, 256);  // every weight 256
  MaskWeightTable[10] = 0;
  MaskWeightTable[11] = 1;
  for (Set set : {Set::kPlain, Set::kSimd}) {
    Row d{}, s{}, m{};
    std::memset(d.bytes, 7, 8);
    std::memset(s.bytes, 99, 8);
    // The other mask bytes stay 0, whose weight is 256. A kernel that read them for the colour or
    // alpha bytes would copy 99 into the pixel.
    m.bytes[0] = 10, m.bytes[4] = 11;
    Kernels(set).KernelMaskLerp(d.bytes, s.bytes, m.bytes, 256, 256, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.bytes[i], 7);
  }
}

TEST(KernelCases, OverOntoTransparentAndWithOpaqueSource) {
  FillBlendTables();
  Row d{}, s{};
  const uint8_t dp[8] = {10, 20, 30, 0, 10, 20, 30, 90};
  const uint8_t sp[8] = {200, 100, 50, 0, 200, 100, 50, 255};
  std::memcpy(d.bytes, dp, 8);
  std::memcpy(s.bytes, sp, 8);
  PixelKernels = PlainPixelKernels;
  PlainPixelKernels.KernelOver(d.bytes, s.bytes, 8);
  // The first pixel has both alphas 0 and keeps its colour. The second has an opaque source, so
  // the result alpha is 255, the weight 256, and the source replaces it whole.
  const uint8_t want[8] = {10, 20, 30, 0, 200, 100, 50, 255};
  EXPECT_EQ(0, std::memcmp(d.bytes, want, 8));
}

TEST(KernelCases, OpacityOversStayBetweenDestinationAndSource) {
  FillBlendTables();
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    uint8_t d[4], s[4];
    for (auto& b : d) b = static_cast<uint8_t>(rng());
    for (auto& b : s) b = static_cast<uint8_t>(rng());
    // Small opacities and destination scales often: there the result alpha is smallest.
    const int op = static_cast<int>(rng() % 2 ? rng() % 8 : rng() % 257);
    const int k = static_cast<int>(rng() % 2 ? rng() % 8 : rng() % 257);
    uint8_t out21[4], out23[4];
    std::memcpy(out21, d, 4);
    std::memcpy(out23, d, 4);
    PlainPixelKernels.KernelOverOpacity(out21, s, op, 4);
    PlainPixelKernels.KernelOverDestScaleOpacity(out23, s, k, op, 4);
    // The bound applies to the colour channels; the result alpha of an over can exceed both input
    // alphas.
    for (int c = 0; c < 3; ++c) {
      for (const uint8_t* out : {out21, out23}) {
        ASSERT_GE(out[c], std::min(d[c], s[c])) << (out == out21 ? "slot 21" : "slot 23") << " round " << round;
        ASSERT_LE(out[c], std::max(d[c], s[c])) << (out == out21 ? "slot 21" : "slot 23") << " round " << round;
      }
    }
  }
}

TEST(KernelCases, CrossfadeAtFullWeightGivesTheSecondRun) {
  for (Set set : {Set::kPlain, Set::kSimd}) {
    Row out{}, a{}, b{};
    for (int i = 0; i < 40; ++i)
      a.bytes[i] = static_cast<uint8_t>(i * 7), b.bytes[i] = static_cast<uint8_t>(255 - i * 5);
    // At weight 256 the shift cancels the multiplication and a + (b - a) is exactly b. Forty bytes
    // are five whole groups.
    Kernels(set).KernelLerp3(out.bytes, a.bytes, b.bytes, 256, 40);
    EXPECT_EQ(0, std::memcmp(out.bytes, b.bytes, 40));
  }
}

// ---- Choice of the set and the zeroed allocation ------------------------------------------------

TEST(KernelChoice, LevelFollowsFeaturesAndPermissions) {
  const CpuFeatureFlagsRecord none{0, 0, 0}, sse_only{1, 1, 0}, both{1, 1, 1};
  EXPECT_EQ(ChooseKernelLevel(none, 1, 1), 1);
  EXPECT_EQ(ChooseKernelLevel(sse_only, 1, 1), 2);
  // The last argument permits level 3 and the middle one level 2. Level 3 wins where it is
  // supported and permitted, and it does not need the permission for level 2.
  EXPECT_EQ(ChooseKernelLevel(both, 0, 1), 3);
  EXPECT_EQ(ChooseKernelLevel(both, 1, 0), 2);
  EXPECT_EQ(ChooseKernelLevel(both, 0, 0), 1);
}

TEST(KernelChoice, SelectionInstallsTheSetOfItsLevel) {
  // Selection writes the global kernel table and level, so each check has to follow the call it
  // belongs to.
  SelectPixelKernels(0, 0);
  EXPECT_EQ(KernelSetLevel, 1);
  EXPECT_EQ(PixelKernels.KernelAlphaLerp, PlainPixelKernels.KernelAlphaLerp);
  SelectPixelKernels(1, 1);
  EXPECT_EQ(CpuFeatureFlags.sse2, 1);  // every x86-64 processor
  EXPECT_EQ(KernelSetLevel, 3);
  EXPECT_EQ(PixelKernels.KernelAlphaLerp, SimdPixelKernels.KernelAlphaLerp);
  // Level 2 is expected to install the SIMD table too, so levels 2 and 3 share this kernel.
  InstallPixelKernels(2);
  EXPECT_EQ(PixelKernels.KernelMaskLerp, SimdPixelKernels.KernelMaskLerp);
}

TEST(AllocZeroedTest, ClearsTheBlock) {
  InstallPixelKernels(3);
  for (size_t size : {size_t{0}, size_t{1}, size_t{4097}}) {
    auto* p = static_cast<uint8_t*>(AllocZeroed(size));
    // For size 0 either a null pointer or a block is accepted, and std::free takes both.
    if (size) {
      ASSERT_NE(p, nullptr);
      for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0);
    }
    std::free(p);
  }
}

}  // namespace
