// The sound request ring: the one way in which the script commands and start-up ask the sound thread
// for work. Producers post under the sound lock; the sound thread runs the entries in order in its
// next cycle with the handler of each request type.
#pragma once
#include <atomic>
#include <cstdint>

#include "script/object_tree.h"

constexpr uint32_t kSoundRingSize = 1024;
constexpr int kSoundNameSlotSize = 256;

enum SoundRequestType : uint8_t {
  kSoundReqLoad = 1,
  kSoundReqPlay = 2,
  kSoundReqPause = 3,
  kSoundReqFadeOut = 4,
  kSoundReqSetVolume = 5,
  kSoundReqSetFadeTarget = 6,
  kSoundReqSetLoopCount = 7,
  kSoundReqSetLoopEnd = 8,
  kSoundReqSetStart = 9,
  kSoundReqSetLoopStart = 10,
  kSoundReqSetPan = 11,
  kSoundReqSetSpeed = 12,
  kSoundReqNop = 13,
  kSoundReqStop = 14,
};

// A node of the sound tree: an object-tree node whose payload is its SoundChannel (a folder's too).
using SoundNode = ObjectTreeNode;

struct SoundRequestRingRecord {
  SoundNode* node[kSoundRingSize];
  uint8_t type[kSoundRingSize];
  char* name[kSoundRingSize];  // 256 bytes each, from AllocSoundNameSlots
  int32_t parameter[kSoundRingSize];
  std::atomic<uint32_t> done[kSoundRingSize];
  std::atomic<uint32_t> read_index;   // written only by the sound thread
  std::atomic<uint32_t> write_index;  // written only by producers
};
extern SoundRequestRingRecord SoundRequestRing;

// A handler takes an entry index: 1 or more completed, 0 run it again next cycle, negative fatal.
using SoundRequestHandler = int32_t (*)(uint32_t entry);
extern SoundRequestHandler SoundRequestHandlers[15];
void InstallSoundRequestHandlers();

// Allocates the 1024 name buffers once. 0, or -1 when memory is short.
int AllocSoundNameSlots();

// Queues a request; `name` is used by loads only. The entry index, or -1 when the ring is full
// (error 110200, severity 0, raised; the queued requests stay) or a load's name does not fit a slot.
int32_t PostSoundRequest(ObjectTreeNode* node, uint8_t type, int32_t parameter, const char* name);
// The same for a caller that already holds the sound lock. A full ring gives -1 without raising: the
// caller reports it with ReportSoundRingFull after leaving the lock.
int32_t PostSoundRequestLocked(ObjectTreeNode* node, uint8_t type, int32_t parameter, const char* name);
int ReportSoundRingFull();

// Polls the entry's done flag 1 ms apart until it is set, or until the sound thread has ended. A
// negative entry (a refused post) returns at once.
void WaitSoundRequest(int32_t entry);
// Polls a channel's state 1 ms apart until it is idle, or until the sound thread has ended.
void WaitSoundChannelIdle(const ObjectTreeNode* node);

// Clears pending entries that name `node` (under the sound lock): the thread skips them.
void ForgetSoundRequestsFor(const ObjectTreeNode* node);

// Runs the pending entries (sound thread, under the lock): 0, or a handler's negative result.
int32_t SoundRunRequests();

// Empties the ring and frees the name buffers (tests).
void ResetSoundRequestRing();
