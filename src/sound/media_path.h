// The file paths of the movie and Flash commands: kept as the scripts give them, lower-cased and with
// '\' separators, and opened only as loose files.
#pragma once
#include <string>

// ASCII letters lowered and '/' turned into '\', the second bytes of Shift-JIS characters untouched.
std::string NormaliseMediaPath(const char* path);

// The absolute real path of the loose file `engine_path` (relative to the current folder) when it
// opens for reading and lies where the engine may read; false when it does not.
bool OpenableLooseFile(const std::string& engine_path, std::string* real_path);
