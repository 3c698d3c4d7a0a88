// Named locks that keep a single copy of a program running: abstract Unix sockets named after the
// lock's name and the user id. A lock lives until it is released or the process ends, so a crashed
// instance never leaves a stale lock behind.
#pragma once
#include <cstdint>

struct InstanceLock {
  int fd = -1;
};

enum InstanceLockResult : int8_t {
  kLockHeld = 0,      // this process holds the lock now
  kLockExists = 1,    // another process holds it
  kLockFailed = -1,   // the lock could not be made
};

// Takes the lock `name`. With `listen` the holder accepts come-forward requests from later starts.
InstanceLockResult AcquireInstanceLock(InstanceLock* lock, const char* name, bool listen);
void ReleaseInstanceLock(InstanceLock* lock);

// Asks the holder of `name` to bring its window to the front. 0 sent, -1 no holder listens.
int AskLockHolderToComeForward(const char* name);
// The number of come-forward requests that arrived since the last call (never blocks).
int TakeComeForwardRequests(InstanceLock* lock);
