// Engine paths (Shift-JIS, '\' separators, any case) to real file-system paths.
#pragma once
#include <string>
#include <vector>

// Turns an engine path into a host path: decode CP932 to UTF-8, then '\' to '/', then match each
// component against the real directory entries without regard to ASCII case (a component that does
// not exist keeps its own spelling, so new files can be created). Relative paths stay relative to
// the current directory. Characters that cannot be decoded become '?'. Returns false for a null path.
bool HostPath(const char* engine_path, std::string* out);
// Forgets cached directory listings (call after creating or removing files the cache may have seen).
void ForgetHostPathCache();

// Where the engine may write, read and start programs. Every path is resolved to an absolute real
// path (symlinks followed, a final one too) before it is tested against the roots, so neither ".."
// nor a link leads out of them. A game may come from anyone: these roots are what keeps it in.
//
// Where file commands may write: a path written, copied to, deleted or removed must lie under one of
// the write roots, outside their version-control folders (.git, .hg, .svn, .bzr). Replaces the write
// roots (host paths; each is resolved to its real path, and opened and held for the confined opens of
// confined_open.h, when it exists; one that does not yet is opened once it does). Empty entries are
// skipped.
void SetWriteRoots(const std::vector<std::string>& roots);
// The string answers below are opened again by name after the test, which a folder swapped for a link
// in between defeats: files are opened through confined_open.h instead.
//
// Turns `engine_path` into the absolute real host path to write to: true when it lies under an allowed
// root, false (and `out` untouched) when it does not, or when a symlink on the way cannot be resolved.
bool HostPathForWrite(const char* engine_path, std::string* out);
// The same test for a host path already resolved by HostPath.
bool ResolveWritableHostPath(const std::string& host_path, std::string* out);

// Where files named by scripts may be read: the write roots and these further folders. Reads are
// confined from the first call on (the engine makes it at start-up, before it reads a game's file);
// until then every existing file reads.
void SetReadRoots(const std::vector<std::string>& roots);
// The absolute real path of the existing `host_path` when it may be read; false (and `out` untouched)
// when it does not exist or lies outside the read roots, which a caller treats as a missing file.
bool ResolveReadableHostPath(const std::string& host_path, std::string* out);
// HostPath, then the read test.
bool HostPathForRead(const char* engine_path, std::string* out);

// The folders whose programs may be started (the game's and the engine's own).
void SetStartRoots(const std::vector<std::string>& roots);
// The absolute real path of `host_path` when it lies under a start root; false otherwise.
bool ResolveStartableHostPath(const std::string& host_path, std::string* out);

// No roots at all and reads unconfined, as before start-up (tests).
void ResetPathRoots();
