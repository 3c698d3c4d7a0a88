// Engine paths (Shift-JIS, '\' separators, any case) to real file-system paths.
#pragma once
#include <string>

// Turns an engine path into a host path: decode CP932 to UTF-8, then '\' to '/', then match each
// component against the real directory entries without regard to ASCII case (a component that does
// not exist keeps its own spelling, so new files can be created). Relative paths stay relative to
// the current directory. Characters that cannot be decoded become '?'. Returns false for a null path.
bool HostPath(const char* engine_path, std::string* out);
// Forgets cached directory listings (call after creating or removing files the cache may have seen).
void ForgetHostPathCache();
