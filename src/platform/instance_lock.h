// Named locks that keep a single copy of a program running. A lock is an flock on a file in the
// user's private runtime folder (XDG_RUNTIME_DIR, else a 0700 folder of the user in the home,
// $XDG_STATE_HOME/kestrix or ~/.local/state/kestrix, never one that others can make first); the
// kernel drops it when the process ends, so a crashed instance never blocks the next start. A holder
// that listens also binds a Unix socket beside it, where later starts of the same user ask it to
// come forward.
#pragma once
#include <cstdint>
#include <string>

constexpr int kComeForwardPeers = 8;

struct InstanceLock {
  int lock_fd = -1;    // the flock'ed lock file
  int socket_fd = -1;  // listening socket; -1 when the holder does not listen
  std::string socket_path;
  // Accepted peers whose request byte has not arrived yet, with the monotonic millisecond at
  // which each is given up.
  int peer_fd[kComeForwardPeers] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int64_t peer_deadline[kComeForwardPeers] = {};
};

enum InstanceLockResult : int8_t {
  kLockHeld = 0,     // this process holds the lock now
  kLockExists = 1,   // another process holds it
  kLockFailed = -1,  // the lock could not be made
};

// Takes the lock `name`. With `listen` the holder accepts come-forward requests from later starts.
InstanceLockResult AcquireInstanceLock(InstanceLock* lock, const char* name, bool listen);
void ReleaseInstanceLock(InstanceLock* lock);

// Asks the holder of `name` to bring its window to the front, waiting a short time at most.
// 0 sent, -1 no holder of this user listens.
int AskLockHolderToComeForward(const char* name);
// The number of come-forward requests that arrived since the last call. Never blocks: a peer that
// has connected but not written yet is looked at again by later calls.
int TakeComeForwardRequests(InstanceLock* lock);

// The private folder that holds the locks of this user; empty when none can be made safely.
std::string InstanceLockFolder();
