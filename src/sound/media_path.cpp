#include "sound/media_path.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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
  // A folder opens for reading here but is no file.
  struct stat st = {};
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* f = std::fopen(host.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  // The library gets the file's own absolute path, which never reads as a URL or an option.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(host.c_str(), nullptr), &std::free);
  if (!resolved) return false;
  *real_path = resolved.get();
  return true;
}
