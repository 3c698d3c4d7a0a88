// The file-system steps of the file command. Every path is an engine path; each one that is written,
// copied to, deleted or removed must resolve under the game's allowed folders (SetWriteRoots) and
// outside their version-control folders, and a refused step fails as a failed system call would,
// without a message. Each step opens beneath the descriptor of its root (confined_open.h) and acts on
// descriptors, so a folder swapped for a link meanwhile leads nowhere outside.
#pragma once
#include <cstdint>
#include <string>

// Creates every folder along `path` that ends at a '\' (a single-byte one): "a\b\c\" creates a, a\b
// and a\b\c; a last component without a trailing '\' is not created. Returns 0.
int32_t CreateDirectoryChain(const char* path);
// Copies `from` (which must lie where the engine reads) onto `to`, replacing it. The copy goes to a
// temporary file beside the target and is renamed over it, so a failed copy leaves the old target
// whole; copying a file onto itself keeps it. The copy is made 0644 less the umask, never with the
// source's execute bits. true when copied.
bool CopyFileConfined(const char* from, const char* to);
// Deletes the file `path`; true when deleted.
bool DeleteFileConfined(const char* path);
// Removes the folder `path` when it is empty; true when removed.
bool RemoveFolderConfined(const char* path);

// Disk look-ups take '*' and '?' in the last component, matched without regard to case (the first match
// in name order counts). What lies outside the folders the engine reads from is not found, and a name
// ending with a separator names nothing.
//
// 1 when `name` exists: mode 1 a folder on disk; mode 0 a file wherever the engine reads files (the
// run-time lists, the compiler's files, then the pack index and the disk in the file reader's order).
uint8_t FileOrFolderExists(const char* name, uint8_t mode);
// The size of the regular file `name` on disk; 0 for a folder or nothing.
uint64_t DiskFileSize(const char* name);

// Sets the roots from the folders taken at start-up (HostPaths): writes go to the game folder, the
// project folder and the engine's own data and documents folders, and reads there too; programs a
// game names start only from the game folder.
void SetFileCommandRoots();
