// The engine's zeroed allocation.
#pragma once
#include <cstddef>

// malloc of `size` bytes cleared through kernel slot 0 (or, before the kernels are chosen, by a
// plain clear); null when the heap cannot supply the block, with nothing reported. Free with free().
void* AllocZeroed(size_t size);
