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

// Where file commands may write. Every path a file command writes, copies to, deletes or removes is
// resolved to an absolute real path (the real path of its deepest existing part, a final symlink
// included) and must lie under one of these roots.
//
// Replaces the allowed roots (host paths; each is resolved to its real path when it exists). Empty
// entries are skipped.
void SetWriteRoots(const std::vector<std::string>& roots);
// Turns `engine_path` into the absolute real host path to write to: true when it lies under an allowed
// root, false (and `out` untouched) when it does not, or when a symlink on the way cannot be resolved.
bool HostPathForWrite(const char* engine_path, std::string* out);
// The same test for a host path already resolved by HostPath.
bool ResolveWritableHostPath(const std::string& host_path, std::string* out);
