// The file paths of the movie and Flash commands: kept as the scripts give them, lower-cased and with
// '\' separators, and opened only as loose files.
#pragma once
#include <string>

// ASCII letters lowered and '/' turned into '\', the second bytes of Shift-JIS characters untouched.
std::string NormaliseMediaPath(const char* path);

// A loose media file held open for a library that reads by name.
struct MediaFile {
  int fd = -1;
  // "/proc/self/fd/N": it leads to the file opened, whatever has become of its path since.
  std::string name;
};

// Opens the loose file `engine_path` (relative to the current folder) when it is a regular file
// beneath the folders the engine reads from; false (nothing open) when it is not.
bool OpenLooseMediaFile(const std::string& engine_path, MediaFile* file);
void CloseMediaFile(MediaFile* file);
// Whether the loose file `engine_path` opens as above (it is closed again).
bool OpenableLooseFile(const std::string& engine_path);
