/*
 * Takes a block from malloc and clears it piece by piece, checking for the kernel at each piece,
 * while `block` keeps the start for the caller.
 */
#include "graphics/alloc_zeroed.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/pixel_kernels.h"

void* AllocZeroed(size_t size) {
  void* block = std::malloc(size);
  if (!block) return nullptr;
  uint8_t* p = static_cast<uint8_t*>(block);
  // The kernels take 32-bit lengths: clear a huge block in slices.
  constexpr size_t kSlice = size_t{1} << 30;
  // Size 0 skips the loop; 2.5 GiB takes slices of 1, 1 and 0.5 GiB.
  while (size > 0) {
    const size_t n = size < kSlice ? size : kSlice;
    if (PixelKernels.KernelZeroFill) {
      PixelKernels.KernelZeroFill(p, static_cast<int32_t>(n));
    } else {
      std::memset(p, 0, n);
    }
    p += n;
    size -= n;
  }
  return block;
}
