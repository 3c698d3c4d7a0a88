// A cut out of a kernel call gives every pixel the value of the whole call, for every blend routine
// of both kernel sets (and the SIMD set's 16- and 32-byte loops), at either alignment of the row,
// whatever the cut's edges.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/blend_rows.h"
#include "graphics/blend_tables.h"
#include "graphics/pixel_kernels.h"
#include "graphics/row_cut.h"

namespace {

// Each buffer in Rows holds 16 pixels more than this, 256 bytes in all, so a row shifted by 4
// bytes ends at byte 196, well inside.
constexpr int32_t kRowPixels = 48;

struct Rows {
  // 32-byte aligned storage; rows start `shift` bytes in (0 or 4: both address phases).
  alignas(32) uint8_t dst[(kRowPixels + 16) * 4];
  alignas(32) uint8_t src[(kRowPixels + 16) * 4];
  alignas(32) uint8_t mask[(kRowPixels + 16) * 4];
};

using Blend = void (*)(const void* fn, int32_t op, uint8_t* d, const uint8_t* s, const uint8_t* m, int32_t n);

// Keeps a routine's pointer untyped beside the adapter that casts it back to its real signature,
// so row and mask routines can share one list.
struct Routine {
  const void* fn;
  Blend call;
  int32_t op;
};

// The mask is ignored here. The length n is in bytes, four per pixel, as in CallMask.
void CallRow(const void* fn, int32_t op, uint8_t* d, const uint8_t* s, const uint8_t*, int32_t n) {
  reinterpret_cast<BlendRowFn>(const_cast<void*>(fn))(d, s, op, n);
}
void CallMask(const void* fn, int32_t op, uint8_t* d, const uint8_t* s, const uint8_t* m, int32_t n) {
  reinterpret_cast<BlendRowMaskFn>(const_cast<void*>(fn))(d, s, m, op, 77, n);
}

// Reads the tables as they stand at the call, so the list has to be built again after each
// InstallPixelKernels.
std::vector<Routine> AllRoutines() {
  std::vector<Routine> out;
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    for (int32_t op : {256, 255, 200, 128, 1}) {
      // Picks the second entry of a mode's pair only for op 256: in mode 3, op 256 reads index 7,
      // while 255 and below read index 6.
      const int full = op >> 8;
      out.push_back({reinterpret_cast<const void*>(BlendRowTable[2 * mode + full]), CallRow, op});
      out.push_back({reinterpret_cast<const void*>(BlendRowAlphaTable[2 * mode + full]), CallRow, op});
      out.push_back({reinterpret_cast<const void*>(BlendRowMaskTable[2 * mode + full]), CallMask, op});
      // This table may have empty entries, which would crash when called.
      if (BlendRowMaskAlphaTable[2 * mode + full]) {
        out.push_back({reinterpret_cast<const void*>(BlendRowMaskAlphaTable[2 * mode + full]), CallMask, op});
      }
    }
  }
  return out;
}

TEST(RowCutTest, EveryPixelOfACutGetsTheValueOfTheWholeCall) {
  FillBlendTables();
  BuildMaskWeightTable(140, 37, 256);
  // The fixed seed makes a failing cut come up again on the next run.
  std::mt19937 rng(11);
  struct Set {
    uint8_t level, wide;
  };
  for (const Set set : {Set{1, 0}, Set{3, 0}, Set{3, 1}}) {
    InstallPixelKernels(set.level);
    SimdWideVectors = set.wide;
    const std::vector<Routine> routines = AllRoutines();
    for (size_t r = 0; r < routines.size(); ++r) {
      const Routine& routine = routines[r];
      for (int32_t shift : {0, 4}) {
        for (int trial = 0; trial < 6; ++trial) {
          Rows rows;
          for (uint8_t* b : {rows.dst, rows.src, rows.mask}) {
            for (size_t i = 0; i < sizeof(rows.dst); ++i) b[i] = static_cast<uint8_t>(rng());
          }
          // Some pixels fully opaque and fully transparent, for the kernels' shortcuts.
          for (int32_t p = 0; p < kRowPixels; p += 3) rows.src[shift + p * 4 + 3] = (p % 2) ? 0 : 255;
          uint8_t* d = rows.dst + shift;
          const uint8_t* s = rows.src + shift;
          const uint8_t* m = rows.mask + shift;
          const int32_t start = static_cast<int32_t>(rng() % 4);
          // start + whole is at most 47, so at least one pixel of the row lies after the call and
          // would show a write past its end.
          const int32_t whole = 1 + static_cast<int32_t>(rng() % (kRowPixels - start - 1));
          // Blended in the row itself, which keeps its address, then restored.
          const std::vector<uint8_t> saved(d, d + kRowPixels * 4);
          routine.call(routine.fn, routine.op, d + start * 4, s + start * 4, m + start * 4, whole * 4);
          const std::vector<uint8_t> want(d, d + kRowPixels * 4);
          std::memcpy(d, saved.data(), saved.size());
          // Every cut of a few whole calls; of the others, a few at random.
          for (int32_t offset = 0; offset < whole; ++offset) {
            for (int32_t count = 1; offset + count <= whole; ++count) {
              // A call of 12 pixels has 78 cuts and all are tried; longer calls try about one in
              // eight.
              if (whole > 12 && rng() % 8 != 0) continue;
              uint8_t* cd = d + (start + offset) * 4;
              auto blend = [&](uint8_t* bd, const uint8_t* bs, const uint8_t* bm, int32_t n) {
                routine.call(routine.fn, routine.op, bd, bs, bm, n);
              };
              // CutRow gets the cut's own destination address as well as its place in the call,
              // for routines whose pixel pairing depends on the address.
              BlendCut(CutRow(offset, count, whole, cd, BlendRowPairsByAddress(routine.fn)), count, blend, cd,
                       s + (start + offset) * 4, m + (start + offset) * 4);
              const std::vector<uint8_t> got(d, d + kRowPixels * 4);
              // Blending reads the destination, so each cut must start from the saved pixels, not
              // from the last cut's result.
              std::memcpy(d, saved.data(), saved.size());
              for (int32_t p = 0; p < kRowPixels; ++p) {
                // With start 2, offset 3 and count 4, pixels 5 to 8 must match the whole call and
                // all others must be untouched.
                const bool in_cut = p >= start + offset && p < start + offset + count;
                const uint8_t* expect = in_cut ? want.data() + p * 4 : saved.data() + p * 4;
                ASSERT_EQ(std::memcmp(got.data() + p * 4, expect, 4), 0)
                    << "level " << int{set.level} << " wide " << int{set.wide} << " routine " << r << " op "
                    << routine.op << " shift " << shift << " call " << start << "+" << whole << " cut " << offset << "+"
                    << count << " pixel " << p;
              }
            }
          }
        }
      }
    }
  }
  // The kernel set and the wide flag are global state that outlives this test.
  InstallPixelKernels(1);
  SimdWideVectors = 0;
}

}  // namespace
