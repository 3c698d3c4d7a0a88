/*
 * Keeps a running byte total against a limit, using atomics instead of a lock. Charging either
 * adds the whole amount or changes nothing; refunds must match earlier charges, as the subtraction
 * is unchecked.
 */
#include "platform/memory_budget.h"

#include <atomic>

namespace {

std::atomic<uint64_t> in_use{0};
std::atomic<uint64_t> limit{UINT64_MAX};

constexpr uint64_t kMiB = uint64_t{1} << 20;

}  // namespace

bool ChargeScriptMemory(uint64_t bytes) {
  const uint64_t cap = limit.load(std::memory_order_relaxed);
  uint64_t used = in_use.load(std::memory_order_relaxed);
  do {
    // Comparing with what is left avoids overflow in used + bytes. With cap 100 and used 70, 30
    // fits and 31 does not. used can exceed cap after the limit is lowered.
    if (used > cap || bytes > cap - used) return false;
  } while (!in_use.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return true;
}

void RefundScriptMemory(uint64_t bytes) { in_use.fetch_sub(bytes, std::memory_order_relaxed); }

uint64_t ScriptMemoryInUse() { return in_use.load(std::memory_order_relaxed); }

uint64_t ScriptMemoryLimit() { return limit.load(std::memory_order_relaxed); }

void SetScriptMemoryLimit(uint64_t bytes) { limit.store(bytes, std::memory_order_relaxed); }

uint64_t ScriptMemoryLimitFor(const char* megabytes, uint64_t physical_bytes, bool* ignored) {
  const uint64_t fallback = physical_bytes == 0 ? UINT64_MAX : physical_bytes / 2;
  *ignored = false;
  if (megabytes == nullptr) return fallback;
  uint64_t mib = 0;
  bool digits = *megabytes != '\0';
  for (const char* p = megabytes; digits && *p != '\0'; ++p) {
    const uint64_t digit = static_cast<uint64_t>(*p - '0');
    // Stops before mib * kMiB could overflow: 17592186044415 is accepted, 17592186044416 is not.
    if (*p < '0' || *p > '9' || mib > (UINT64_MAX / kMiB - digit) / 10) {
      digits = false;
    } else {
      mib = mib * 10 + digit;
    }
  }
  if (!digits || mib == 0) {
    *ignored = true;
    return fallback;
  }
  return mib * kMiB;
}
