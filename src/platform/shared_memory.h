// Named shared memory between this user's processes: the compiler link's two blocks.
//
// A block is named after a base name and a link id that its maker draws anew for every link: the user
// id, the maker's process id and 64 random bits, so that no other user can take the names first and two
// engines of one user never meet in each other's blocks. It is created exclusively with mode 0600 (a
// name that exists already is never taken over) and read and written by offset, so a peer that shrinks
// the object cannot crash the engine: a short read fails instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct SharedBlock {
  int fd = -1;
  size_t size = 0;
  std::string name;  // the system's name of the object
};

// A new link id with the random part `bits`: "<uid>.<pid>.<16 hex digits>".
std::string NewSharedLinkId(uint64_t bits);
// The object name of block `base` of link `link`: "/<base>.<link>".
std::string SharedBlockName(const char* base, const std::string& link);
// The link of `object` when it names a block `base` ("/<base>.<link>", the link made of letters,
// digits and dots); false otherwise.
bool SharedBlockLink(const char* base, const std::string& object, std::string* link);

// Creates the block `object` with `size` zero bytes. true when created; false with errno EEXIST when
// the name is taken.
bool CreateSharedBlock(const std::string& object, size_t size, SharedBlock* block);
// Changes the size of a block this process created (new bytes are zero). true when done.
bool ResizeSharedBlock(SharedBlock* block, size_t size);
// Opens an existing block of this user (the peer's side). true when opened; `size` is its current
// size.
bool OpenSharedBlock(const std::string& object, SharedBlock* block);
// Whole reads and writes at `offset`; false when the object does not hold that range.
bool ReadShared(const SharedBlock& block, size_t offset, void* out, size_t length);
bool WriteShared(const SharedBlock& block, size_t offset, const void* data, size_t length);
// Closes the block; `unlink` also removes its name.
void CloseSharedBlock(SharedBlock* block, bool unlink);
