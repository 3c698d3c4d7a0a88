#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host_path.h"

namespace {

std::mutex g_roots_lock;
std::vector<std::string> g_roots;

std::string RealPathOr(const std::string& path, const std::string& fallback) {
  char* r = realpath(path.c_str(), nullptr);
  if (!r) return fallback;
  std::string s(r);
  std::free(r);
  return s;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Resolves `path` component by component: existing parts through realpath (so every symlink,
// a final one included, is followed), the rest lexically. false when an existing symlink points
// nowhere (writing through it would create its target, wherever that is).
bool ResolveReal(const std::string& path, std::string* out) {
  std::string abs = path;
  if (abs.empty() || abs[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return false;
    abs = std::string(cwd) + "/" + abs;
  }
  std::string real = "/";
  bool existing = true;
  size_t pos = 1;
  while (pos <= abs.size()) {
    size_t slash = abs.find('/', pos);
    if (slash == std::string::npos) slash = abs.size();
    const std::string comp = abs.substr(pos, slash - pos);
    pos = slash + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      real = ParentOf(real);
      // Back in a folder that exists: later parts are resolved again.
      struct stat st;
      existing = lstat(real.c_str(), &st) == 0;
      continue;
    }
    std::string next = real == "/" ? "/" + comp : real + "/" + comp;
    struct stat st;
    if (existing && lstat(next.c_str(), &st) == 0) {
      char* r = realpath(next.c_str(), nullptr);
      if (!r) return false;
      real = r;
      std::free(r);
    } else {
      existing = false;
      real = next;
    }
  }
  *out = real;
  return true;
}

bool UnderRoot(const std::string& real, const std::string& root) {
  if (root == "/") return true;
  if (real.compare(0, root.size(), root) != 0) return false;
  return real.size() == root.size() || real[root.size()] == '/';
}

}  // namespace

void SetWriteRoots(const std::vector<std::string>& roots) {
  std::vector<std::string> resolved;
  for (const std::string& r : roots) {
    if (r.empty()) continue;
    std::string real;
    if (!ResolveReal(r, &real)) continue;
    resolved.push_back(RealPathOr(real, real));
  }
  std::lock_guard<std::mutex> guard(g_roots_lock);
  g_roots = std::move(resolved);
}

bool ResolveWritableHostPath(const std::string& host_path, std::string* out) {
  std::string real;
  if (host_path.empty() || !ResolveReal(host_path, &real)) return false;
  std::lock_guard<std::mutex> guard(g_roots_lock);
  for (const std::string& root : g_roots) {
    if (UnderRoot(real, root)) {
      *out = real;
      return true;
    }
  }
  return false;
}

bool HostPathForWrite(const char* engine_path, std::string* out) {
  std::string host;
  if (!HostPath(engine_path, &host)) return false;
  return ResolveWritableHostPath(host, out);
}
