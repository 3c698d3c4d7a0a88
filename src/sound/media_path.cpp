#include "sound/media_path.h"

#include <unistd.h>

#include <cstring>

#include "platform/confined_open.h"
#include "script/data/sjis_case.h"
#include "script/object_tree.h"

std::string NormaliseMediaPath(const char* path) {
  std::string out = LowerSjis(path, std::strlen(path));
  for (size_t i = 0; i < out.size(); ++i) {
    if (LeadByteTable[static_cast<uint8_t>(out[i])] != 0 && i + 1 < out.size()) {
      ++i;
    } else if (out[i] == '/') {
      out[i] = '\\';
    }
  }
  return out;
}

bool OpenLooseMediaFile(const std::string& engine_path, MediaFile* file) {
  *file = MediaFile{};
  if (engine_path.empty()) return false;
  // A file outside the folders the engine reads from, a folder, a FIFO or a device is not there.
  const int fd = OpenEngineFileForRead(engine_path.c_str());
  if (fd < 0) return false;
  file->fd = fd;
  // The library reads by name: this name is absolute, never reads as a URL or an option, and opens
  // the file already opened here rather than whatever its path names by then.
  file->name = "/proc/self/fd/" + std::to_string(fd);
  return true;
}

void CloseMediaFile(MediaFile* file) {
  if (file->fd >= 0) close(file->fd);
  *file = MediaFile{};
}

bool OpenableLooseFile(const std::string& engine_path) {
  MediaFile file;
  if (!OpenLooseMediaFile(engine_path, &file)) return false;
  CloseMediaFile(&file);
  return true;
}
