#include "platform/host_path.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text_sjis.h"

namespace {

// Directory listings, keyed by the real directory path. A name missing from a cached listing makes
// the directory be listed again, so files created since are still found.
std::mutex g_lock;
std::unordered_map<std::string, std::vector<std::string>> g_dirs;

bool ListDir(const std::string& dir, std::vector<std::string>* names) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  names->clear();
  while (dirent* e = readdir(d)) names->emplace_back(e->d_name);
  closedir(d);
  return true;
}

const std::string* FindIn(const std::vector<std::string>& names, std::string_view want) {
  const std::string* folded = nullptr;
  for (const std::string& n : names) {
    if (n.size() != want.size()) continue;
    if (n == want) return &n;  // an exact match wins over a case-folded one
    if (!folded && strncasecmp(n.c_str(), want.data(), want.size()) == 0) folded = &n;
  }
  return folded;
}

// The real spelling of `component` inside `dir`, or the component itself when nothing matches.
// Listings are keyed by absolute path: the current folder may change between calls.
std::string MatchComponent(const std::string& cwd, const std::string& dir, std::string_view component) {
  std::string key = !dir.empty() && dir[0] == '/' ? dir : cwd + "/" + dir;
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_dirs.find(key);
  if (it != g_dirs.end()) {
    if (const std::string* hit = FindIn(it->second, component)) return *hit;
  }
  std::vector<std::string> names;
  if (!ListDir(dir, &names)) return std::string(component);
  auto& slot = g_dirs[key];
  slot = std::move(names);
  if (const std::string* hit = FindIn(slot, component)) return *hit;
  return std::string(component);
}

}  // namespace

bool HostPath(const char* engine_path, std::string* out) {
  if (!engine_path) return false;
  std::string utf8 = Cp932ToUtf8(engine_path);
  std::string cwd;
  if (utf8.empty() || (utf8[0] != '/' && utf8[0] != '\\')) {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) cwd = buf;
  }
  for (char& c : utf8) {
    if (c == '\\') c = '/';
  }
  out->clear();
  size_t pos = 0;
  if (!utf8.empty() && utf8[0] == '/') {
    out->push_back('/');
    pos = 1;
  }
  std::string dir = out->empty() ? std::string() : *out;
  while (pos <= utf8.size()) {
    size_t slash = utf8.find('/', pos);
    size_t end = slash == std::string::npos ? utf8.size() : slash;
    std::string_view comp(utf8.data() + pos, end - pos);
    if (comp.empty() || comp == "." || comp == "..") {
      out->append(comp);
    } else {
      out->append(MatchComponent(cwd, dir, comp));
    }
    if (slash == std::string::npos) break;
    out->push_back('/');
    dir = *out;
    pos = slash + 1;
  }
  return true;
}

void ForgetHostPathCache() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_dirs.clear();
}
