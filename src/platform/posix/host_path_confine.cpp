#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host_path.h"

namespace {

std::mutex g_roots_lock;
std::vector<std::string> g_roots;        // write roots
std::vector<std::string> g_read_roots;   // read roots besides the write roots
std::vector<std::string> g_start_roots;  // folders whose programs may start
bool g_reads_confined = false;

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

// Each root as its real path; roots that do not exist yet are resolved as far as they exist.
std::vector<std::string> ResolveRoots(const std::vector<std::string>& roots) {
  std::vector<std::string> resolved;
  for (const std::string& r : roots) {
    if (r.empty()) continue;
    std::string real;
    if (!ResolveReal(r, &real)) continue;
    resolved.push_back(RealPathOr(real, real));
  }
  return resolved;
}

bool UnderAny(const std::string& real, const std::vector<std::string>& roots) {
  for (const std::string& root : roots) {
    if (UnderRoot(real, root)) return true;
  }
  return false;
}

// The real path of an existing file or folder.
bool ExistingRealPath(const std::string& host_path, std::string* out) {
  if (host_path.empty()) return false;
  char* r = realpath(host_path.c_str(), nullptr);
  if (!r) return false;
  out->assign(r);
  std::free(r);
  return true;
}

}  // namespace

void SetWriteRoots(const std::vector<std::string>& roots) {
  std::vector<std::string> resolved = ResolveRoots(roots);
  std::lock_guard<std::mutex> guard(g_roots_lock);
  g_roots = std::move(resolved);
}

bool ResolveWritableHostPath(const std::string& host_path, std::string* out) {
  std::string real;
  if (host_path.empty() || !ResolveReal(host_path, &real)) return false;
  std::lock_guard<std::mutex> guard(g_roots_lock);
  if (UnderAny(real, g_roots)) {
    *out = real;
    return true;
  }
  // Scripts name paths in any case (the commands lower-case them), and a root that does not exist
  // yet has no entry to match that spelling against: a path into it takes the root's own spelling.
  for (const std::string& root : g_roots) {
    struct stat st;
    if (real.size() < root.size() || strncasecmp(real.c_str(), root.c_str(), root.size()) != 0) continue;
    if (real.size() > root.size() && real[root.size()] != '/') continue;
    if (lstat(root.c_str(), &st) == 0 || errno != ENOENT) continue;
    *out = root + real.substr(root.size());
    return true;
  }
  return false;
}

bool HostPathForWrite(const char* engine_path, std::string* out) {
  std::string host;
  if (!HostPath(engine_path, &host)) return false;
  return ResolveWritableHostPath(host, out);
}

void SetReadRoots(const std::vector<std::string>& roots) {
  std::vector<std::string> resolved = ResolveRoots(roots);
  std::lock_guard<std::mutex> guard(g_roots_lock);
  g_read_roots = std::move(resolved);
  g_reads_confined = true;
}

bool ResolveReadableHostPath(const std::string& host_path, std::string* out) {
  std::string real;
  if (!ExistingRealPath(host_path, &real)) return false;
  std::lock_guard<std::mutex> guard(g_roots_lock);
  if (g_reads_confined && !UnderAny(real, g_roots) && !UnderAny(real, g_read_roots)) return false;
  *out = real;
  return true;
}

bool HostPathForRead(const char* engine_path, std::string* out) {
  std::string host;
  if (!HostPath(engine_path, &host)) return false;
  return ResolveReadableHostPath(host, out);
}

void SetStartRoots(const std::vector<std::string>& roots) {
  std::vector<std::string> resolved = ResolveRoots(roots);
  std::lock_guard<std::mutex> guard(g_roots_lock);
  g_start_roots = std::move(resolved);
}

bool ResolveStartableHostPath(const std::string& host_path, std::string* out) {
  std::string real;
  if (!ExistingRealPath(host_path, &real)) return false;
  std::lock_guard<std::mutex> guard(g_roots_lock);
  if (!UnderAny(real, g_start_roots)) return false;
  *out = real;
  return true;
}

void ResetPathRoots() {
  std::lock_guard<std::mutex> guard(g_roots_lock);
  g_roots.clear();
  g_read_roots.clear();
  g_start_roots.clear();
  g_reads_confined = false;
}
