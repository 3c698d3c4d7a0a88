// A cut out of a kernel call: the pixels [offset, offset + count) of a call over `whole` pixels of a
// row, each blended to the value the whole call gives it.
//
// The kernels blend pixels in pairs and finish a pixel without a partner with a formula of its own,
// so a pixel's value depends on its place in the call: most kernels pair pixels from the start of the
// call, some of the SIMD set from the 8-byte boundaries of the destination (a first pixel off a
// boundary stands alone; BlendRowPairsByAddress says which). A cut is blended in place but for an edge pixel whose
// partner lies outside it, which is blended as a pair in scratch beside a blank partner (a pair formula reads each
// pixel's own bytes alone).
#pragma once
#include <cstdint>
#include <cstring>

struct RowCut {
  bool lead;            // the first pixel is the second of a pair
  int32_t main, count;  // the pixels blended in place: `count` from pixel `main` of the cut
  bool trail;           // the last pixel is the first of a pair
};

// The cut of pixels [offset, offset + count) of a call over `whole` pixels whose cut starts at `dst`
// (whose address decides the pairs when `by_address`). count >= 1.
RowCut CutRow(int32_t offset, int32_t count, int32_t whole, const uint8_t* dst, bool by_address);

// Blends the cut: blend(dst, src, mask, nbytes) is the kernel call; mask may be null.
template <class Blend>
void BlendCut(const RowCut& cut, int32_t count, Blend& blend, uint8_t* dst, const uint8_t* src, const uint8_t* mask) {
  // Room beyond the pair for kernels that read ahead; aligned so that the pair starts a boundary.
  alignas(32) uint8_t scratch[64];
  auto pair = [&](int32_t pixel, bool partner_left) {
    std::memset(scratch, 0, sizeof(scratch));
    uint8_t* own = scratch + (partner_left ? 4 : 0);
    std::memcpy(own, dst + pixel * 4, 4);
    const int32_t first = (partner_left ? pixel - 1 : pixel) * 4;
    blend(scratch, src + first, mask ? mask + first : nullptr, 8);
    std::memcpy(dst + pixel * 4, own, 4);
  };
  if (cut.lead) pair(0, true);
  if (cut.count > 0) {
    const int32_t at = cut.main * 4;
    blend(dst + at, src + at, mask ? mask + at : nullptr, cut.count * 4);
  }
  if (cut.trail) pair(count - 1, false);
}
