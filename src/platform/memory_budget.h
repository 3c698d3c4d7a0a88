// One budget for what scripts make the engine hold (variable storage, CG pixels): each allocation
// has its own limit, but only this bounds their sum. Allocators charge a block's bytes before they
// allocate it and refund them when it is freed; any thread may do either.
#pragma once
#include <cstdint>

// Takes `bytes` from the budget; false (and nothing taken) when they do not fit in what is left.
bool ChargeScriptMemory(uint64_t bytes);
void RefundScriptMemory(uint64_t bytes);
uint64_t ScriptMemoryInUse();
uint64_t ScriptMemoryLimit();
// Start-up and tests. What is in use stays charged; until it is set there is no limit.
void SetScriptMemoryLimit(uint64_t bytes);

// The limit for the player's KESTRIX_MEMORY_MB text (null when unset) on a machine with
// `physical_bytes` of memory: the text's MiB when it is a whole number of at least 1 written in
// decimal digits only, else half the physical memory (no limit when that is unknown, 0). `*ignored`
// tells whether a text was given but not taken.
uint64_t ScriptMemoryLimitFor(const char* megabytes, uint64_t physical_bytes, bool* ignored);
