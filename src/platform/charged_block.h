// Heap blocks charged to the script memory budget (memory_budget.h). Each block keeps its charge
// beside it, so whoever frees it refunds exactly what was charged, wherever it travelled meanwhile.
// A charged block is freed only with FreeChargedBlock (never free()).
#pragma once
#include <cstddef>

// As realloc (null `block` allocates): the first min(old, bytes) bytes are kept, the rest is
// undefined. Null, with `block` untouched and still charged, when the budget or the heap cannot
// supply the block; nothing is reported.
void* ResizeChargedBlock(void* block, size_t bytes);
// Frees the block and refunds its charge (null: nothing).
void FreeChargedBlock(void* block);
