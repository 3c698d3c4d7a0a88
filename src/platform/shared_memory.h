// Named shared memory between this user's processes: the compiler link's two blocks.
//
// A block is named after the given name, the user id and a link id (the engine's process id, handed to
// its compiler), so that two engines of one user running at once never meet in each other's blocks.
// It is created exclusively with mode 0600 (a block left by a crashed run is unlinked once and created
// again), and read and written by offset, so a peer that shrinks the object cannot crash the engine: a
// short read fails instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct SharedBlock {
  int fd = -1;
  size_t size = 0;
  std::string name;  // the system's name of the object
};

// The object name for `name` and `link`: "/<name>.<uid>.<link>".
std::string SharedBlockName(const char* name, const std::string& link);
// Creates the block `name` of `link` with `size` zero bytes. true when created.
bool CreateSharedBlock(const char* name, const std::string& link, size_t size, SharedBlock* block);
// Opens an existing block `name` of `link` (the peer's side). true when opened; `size` is its current
// size.
bool OpenSharedBlock(const char* name, const std::string& link, SharedBlock* block);
// Whole reads and writes at `offset`; false when the object does not hold that range.
bool ReadShared(const SharedBlock& block, size_t offset, void* out, size_t length);
bool WriteShared(const SharedBlock& block, size_t offset, const void* data, size_t length);
// Closes the block; `unlink` also removes its name.
void CloseSharedBlock(SharedBlock* block, bool unlink);
