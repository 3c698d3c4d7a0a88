/*
 * Keeps a circular queue of sound requests in parallel arrays, where one index names one request
 * across them. A post fills the slot at write_index and then moves that index on. SoundRunRequests
 * takes slots from read_index, passes each to the handler of its type and then sets the done flag
 * that WaitSoundRequest polls. The name buffers must be allocated before a load can be posted.
 */
#include "sound/sound_ring.h"

#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "script/errors/error_report.h"
#include "sound/sound_channel.h"
#include "sound/sound_lock.h"
#include "sound/sound_state.h"

SoundRequestRingRecord SoundRequestRing;
SoundRequestHandler SoundRequestHandlers[15];

// Slots that already have a buffer are skipped, so a call after a failed one goes on where that
// one stopped.
int AllocSoundNameSlots() {
  for (uint32_t i = 0; i < kSoundRingSize; ++i) {
    if (SoundRequestRing.name[i]) continue;
    SoundRequestRing.name[i] = static_cast<char*>(std::calloc(1, kSoundNameSlotSize));
    if (!SoundRequestRing.name[i]) return -1;
  }
  return 0;
}

int32_t PostSoundRequestLocked(ObjectTreeNode* node, uint8_t type, int32_t parameter, const char* name) {
  SoundRequestRingRecord& r = SoundRequestRing;
  const uint32_t at = r.write_index;
  // One slot stays unused so that equal indexes can mean empty: 1023 requests fit, and slot 1023
  // is followed by slot 0.
  const uint32_t next = (at + 1) % kSoundRingSize;
  // Tested before storing, so that a full ring keeps every queued request.
  if (next == r.read_index) return -1;
  if (type == kSoundReqLoad) {
    const size_t length = name ? std::strlen(name) : 0;
    if (!r.name[at] || length >= kSoundNameSlotSize) return -1;
    std::memcpy(r.name[at], name ? name : "", length + 1);
  }
  r.node[at] = node;
  r.type[at] = type;
  r.parameter[at] = parameter;
  // The slot's previous request left this flag at 1; without the reset a waiter would return
  // before its own request ran.
  r.done[at].store(0, std::memory_order_release);
  r.write_index = next;
  return static_cast<int32_t>(at);
}

int ReportSoundRingFull() { return RaiseError(110200, 0); }

int32_t PostSoundRequest(ObjectTreeNode* node, uint8_t type, int32_t parameter, const char* name) {
  int32_t entry;
  bool full;
  {
    std::lock_guard<std::mutex> g(SoundCriticalSection);
    // Worked out separately because -1 also stands for a name that does not fit, which is no full
    // ring.
    full = (SoundRequestRing.write_index + 1) % kSoundRingSize == SoundRequestRing.read_index;
    entry = PostSoundRequestLocked(node, type, parameter, name);
  }
  // Reported outside the lock: an error box must never be shown while the sound thread waits for it.
  if (full) ReportSoundRingFull();
  return entry;
}

namespace {

bool SoundThreadEnded() { return ReadThreadState(&SoundThreadState) == kThreadEnded; }

}  // namespace

void WaitSoundRequest(int32_t entry) {
  if (entry < 0 || entry >= static_cast<int32_t>(kSoundRingSize)) return;
  while (SoundRequestRing.done[entry].load(std::memory_order_acquire) == 0) {
    if (SoundThreadEnded()) return;
    SleepMs(1);
  }
}

void WaitSoundChannelIdle(const ObjectTreeNode* node) {
  const SoundChannel* c = SoundChannelOf(node);
  if (!c) return;
  while (c->state.load(std::memory_order_acquire) != kSoundIdle) {
    if (SoundThreadEnded()) return;
    SleepMs(1);
  }
}

void ForgetSoundRequestsFor(const ObjectTreeNode* node) {
  SoundRequestRingRecord& r = SoundRequestRing;
  for (uint32_t i = r.read_index; i != r.write_index; i = (i + 1) % kSoundRingSize) {
    // The entry keeps its place, so the ring still marks it done and its waiter goes on.
    if (r.node[i] == node) r.node[i] = nullptr;
  }
}

int32_t SoundRunRequests() {
  SoundRequestRingRecord& r = SoundRequestRing;
  while (r.read_index != r.write_index) {
    const uint32_t at = r.read_index;
    if (r.node[at]) {
      const uint8_t type = r.type[at];
      const SoundRequestHandler handler = type >= 1 && type <= 14 ? SoundRequestHandlers[type] : nullptr;
      if (handler) {
        const int32_t result = handler(at);
        if (result < 0) return result;
        // Neither the index nor the done flag moves, so this entry runs first next cycle and later
        // requests wait behind it.
        if (result == 0) return 0;
      }
    }
    r.done[at].store(1, std::memory_order_release);
    r.read_index = (at + 1) % kSoundRingSize;
  }
  return 0;
}

void ResetSoundRequestRing() {
  SoundRequestRingRecord& r = SoundRequestRing;
  for (uint32_t i = 0; i < kSoundRingSize; ++i) {
    std::free(r.name[i]);
    r.name[i] = nullptr;
    r.node[i] = nullptr;
    r.type[i] = 0;
    r.parameter[i] = 0;
    r.done[i].store(0);
  }
  r.read_index = 0;
  r.write_index = 0;
}
