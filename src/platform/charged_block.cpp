#include "platform/charged_block.h"

#include <cstdint>
#include <cstdlib>

#include "platform/memory_budget.h"

namespace {

// Sits in front of the caller's bytes; its size keeps them aligned as malloc aligns.
struct alignas(16) ChargedHeader {
  uint64_t bytes;
};

ChargedHeader* HeaderOf(void* block) { return static_cast<ChargedHeader*>(block) - 1; }

}  // namespace

void* ResizeChargedBlock(void* block, size_t bytes) {
  const uint64_t old = block ? HeaderOf(block)->bytes : 0;
  if (bytes > SIZE_MAX - sizeof(ChargedHeader)) return nullptr;
  // Growth is charged before the heap is asked; shrinking is refunded once it has happened.
  if (bytes > old && !ChargeScriptMemory(bytes - old)) return nullptr;
  void* base = std::realloc(block ? HeaderOf(block) : nullptr, bytes + sizeof(ChargedHeader));
  if (!base) {
    if (bytes > old) RefundScriptMemory(bytes - old);
    return nullptr;
  }
  if (bytes < old) RefundScriptMemory(old - bytes);
  auto* header = static_cast<ChargedHeader*>(base);
  header->bytes = bytes;
  return header + 1;
}

void FreeChargedBlock(void* block) {
  if (!block) return;
  ChargedHeader* header = HeaderOf(block);
  RefundScriptMemory(header->bytes);
  std::free(header);
}
