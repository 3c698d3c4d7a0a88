#include "sound/media_path.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/host_path.h"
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

bool OpenableLooseFile(const std::string& engine_path, std::string* real_path) {
  std::string host;
  if (engine_path.empty() || !HostPath(engine_path.c_str(), &host)) return false;
  // The library gets the file's own absolute path, which never reads as a URL or an option; a file
  // outside the folders the engine reads from is not there.
  std::string real;
  if (!ResolveReadableHostPath(host, &real)) return false;
  // A folder opens for reading here but is no file.
  struct stat st = {};
  if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* f = std::fopen(real.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  *real_path = real;
  return true;
}
