/*
 * Decides whether a path may be written, read or started, by resolving it to a real path and
 * looking for a configured root that contains it. The setters resolve the roots first and then
 * swap them in under one mutex, which the lookups take too. Write roots also grant reading, while
 * reads stay open to everything until read roots are set. A write may name a file that does not
 * exist yet, but a path to read or start must exist. FindRoot hands out a shared root with its
 * descriptor and the path relative to it.
 */
#include <fcntl.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host_path.h"
#include "platform/posix/confined_roots.h"

namespace {

using Roots = std::vector<std::shared_ptr<HeldRoot>>;

// Guards the four variables below and also the fd of each root in the lists, which TryOpen may
// fill in long after the root was set.
std::mutex g_roots_lock;
Roots g_roots;                           // write roots
Roots g_read_roots;                      // read roots besides the write roots
std::vector<std::string> g_start_roots;  // folders whose programs may start
bool g_reads_confined = false;

std::string RealPathOr(const std::string& path, const std::string& fallback) {
  char* r = realpath(path.c_str(), nullptr);
  if (!r) return fallback;
  std::string s(r);
  std::free(r);
  return s;
}

// The parent of "/" is "/", so a run of ".." parts cannot climb above the top.
std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

bool UnderRoot(const std::string& real, const std::string& root) {
  if (root == "/") return true;
  if (real.compare(0, root.size(), root) != 0) return false;
  // The character after the prefix has to be a slash: "/data/save" holds "/data/save/a" but not
  // "/data/saves".
  return real.size() == root.size() || real[root.size()] == '/';
}

// Needs a path that UnderRoot accepted. "/data/save/a" under "/data" gives "save/a", and the root
// itself gives an empty string. The root "/" already ends in its slash, so just 1 character is
// skipped there.
std::string Beneath(const std::string& real, const std::string& root) {
  if (real.size() == root.size()) return std::string();
  return real.substr(root == "/" ? 1 : root.size() + 1);
}

// Opens the root's folder if it exists now and is still the folder it was named as.
void TryOpen(HeldRoot* root) {
  // A descriptor once opened is kept, so the root goes on meaning the same folder even if its path
  // is later renamed or replaced.
  if (root->fd >= 0) return;
  const int fd = open(root->path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  // O_NOFOLLOW covers the last part of the path alone. Comparing the descriptor's own path catches
  // a link put in place of an earlier folder.
  if (RealPathOfDescriptor(fd) != root->path) {
    close(fd);
    return;
  }
  root->fd = fd;
}

// Each root as its real path, opened when it exists; roots that do not exist yet are resolved as far
// as they exist.
Roots HoldRoots(const std::vector<std::string>& roots) {
  Roots held;
  for (const std::string& r : roots) {
    if (r.empty()) continue;
    std::string real;
    // A root that cannot be resolved is left out of the list and so grants nothing.
    if (!ResolveHostPath(r, true, &real)) continue;
    auto root = std::make_shared<HeldRoot>();
    root->path = RealPathOr(real, real);
    TryOpen(root.get());
    held.push_back(std::move(root));
  }
  return held;
}

// The outermost of `roots` holding `real`, or nullptr. Lock held.
const std::shared_ptr<HeldRoot>* Outermost(const std::string& real, const Roots& roots,
                                           const std::shared_ptr<HeldRoot>* best) {
  for (const auto& root : roots) {
    // Roots that hold the same path are all prefixes of it, so the shortest is the outermost. The
    // caller's best takes part, which lets a second list be weighed against the first.
    if (UnderRoot(real, root->path) && (!best || root->path.size() < (*best)->path.size())) best = &root;
  }
  return best;
}

// Scripts name paths in any case (the commands lower-case them), and a root that does not exist yet
// has no entry to match that spelling against: a path into it takes the root's own spelling. Lock held.
const std::shared_ptr<HeldRoot>* MissingRootInOtherCase(const std::string& real, const Roots& roots) {
  for (const auto& root : roots) {
    const std::string& path = root->path;
    // An open root has a real folder whose entries give the spelling, so the looser comparison is
    // kept for roots that were never opened.
    if (root->fd >= 0 || real.size() < path.size()) continue;
    if (strncasecmp(real.c_str(), path.c_str(), path.size()) != 0) continue;
    if (real.size() > path.size() && real[path.size()] != '/') continue;
    struct stat st;
    // Just ENOENT proves that the folder is missing; other errors leave the root out.
    if (lstat(path.c_str(), &st) == 0 || errno != ENOENT) continue;
    return &root;
  }
  return nullptr;
}

std::vector<std::string> RootPaths(const std::vector<std::string>& roots) {
  std::vector<std::string> paths;
  for (const auto& root : HoldRoots(roots)) paths.push_back(root->path);
  return paths;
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

HeldRoot::~HeldRoot() {
  // Roots are shared, so the descriptor closes when the last holder lets go. A RootMatch stays
  // usable after the root lists are replaced.
  if (fd >= 0) close(fd);
}

// Walks the path part by part, keeping in real what is resolved so far. Once a part is missing,
// the rest is appended as spelled: if /data links to /mnt/d and new is missing, "/data/new/a"
// gives "/mnt/d/new/a".
bool ResolveHostPath(const std::string& host_path, bool follow_last, std::string* out) {
  if (host_path.empty()) return false;
  std::string abs = host_path;
  if (abs[0] != '/') {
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
      // The parent is taken from the resolved path, so ".." after a link leads out of the link's
      // target, as the kernel does it.
      real = ParentOf(real);
      // Back in a folder that exists: later parts are resolved again.
      struct stat st;
      existing = lstat(real.c_str(), &st) == 0;
      continue;
    }
    std::string next = real == "/" ? "/" + comp : real + "/" + comp;
    // pos - 1 is the slash that ended this part, so trailing slashes do not hide the last one: in
    // "/a/b//", b is still last.
    const bool last = abs.find_first_not_of('/', pos - 1) == std::string::npos;
    struct stat st;
    // Without follow_last, a link in the last place keeps its own name instead of turning into its
    // target.
    if (existing && (follow_last || !last) && lstat(next.c_str(), &st) == 0) {
      char* r = realpath(next.c_str(), nullptr);
      if (!r) return false;  // a link pointing nowhere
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

bool FindRoot(const std::string& real, RootAccess access, RootMatch* out) {
  std::lock_guard<std::mutex> guard(g_roots_lock);
  const std::shared_ptr<HeldRoot>* root = Outermost(real, g_roots, nullptr);
  // For reads the write root found above goes in as the best so far, so the outermost root of both
  // lists wins.
  if (access == RootAccess::kRead) root = Outermost(real, g_read_roots, root);
  std::string spelled = real;
  if (!root) {
    root = MissingRootInOtherCase(real, g_roots);
    if (!root) {
      errno = EACCES;
      return false;
    }
    // The match ignored case but not length, so the root's spelling can replace the same number of
    // characters: root "/u/Save" turns "/u/save/a" into "/u/Save/a".
    spelled = (*root)->path + real.substr((*root)->path.size());
  }
  TryOpen(root->get());
  out->root = *root;
  // Still -1 when the root's folder does not exist; OpenRootNow can try again once it has been
  // made.
  out->fd = (*root)->fd;
  out->rel = Beneath(spelled, (*root)->path);
  return true;
}

int OpenRootNow(const std::shared_ptr<HeldRoot>& root) {
  std::lock_guard<std::mutex> guard(g_roots_lock);
  TryOpen(root.get());
  return root->fd;
}

bool ReadsConfined() {
  std::lock_guard<std::mutex> guard(g_roots_lock);
  return g_reads_confined;
}

bool InVersionControl(const std::string& rel) {
  static const char* const kFolders[] = {".git", ".hg", ".svn", ".bzr"};
  size_t pos = 0;
  while (pos <= rel.size()) {
    size_t slash = rel.find('/', pos);
    if (slash == std::string::npos) slash = rel.size();
    const size_t n = slash - pos;
    for (const char* folder : kFolders) {
      // Whole parts are compared, in any case: "src/.GIT/config" matches, ".gitignore" does not.
      if (n == std::strlen(folder) && strncasecmp(rel.c_str() + pos, folder, n) == 0) return true;
    }
    pos = slash + 1;
  }
  return false;
}

void SetWriteRoots(const std::vector<std::string>& roots) {
  // Resolved before the lock is taken, so slow file system calls do not hold up lookups on other
  // threads.
  Roots held = HoldRoots(roots);
  std::lock_guard<std::mutex> guard(g_roots_lock);
  g_roots = std::move(held);
}

bool ResolveWritableHostPath(const std::string& host_path, std::string* out) {
  std::string real;
  if (!ResolveHostPath(host_path, true, &real)) return false;
  RootMatch match;
  if (!FindRoot(real, RootAccess::kWrite, &match) || InVersionControl(match.rel)) return false;
  const std::string& root = match.root->path;  // fixed once set
  *out = match.rel.empty() ? root : (root == "/" ? "/" : root + "/") + match.rel;
  return true;
}

bool HostPathForWrite(const char* engine_path, std::string* out) {
  std::string host;
  if (!HostPath(engine_path, &host)) return false;
  return ResolveWritableHostPath(host, out);
}

void SetReadRoots(const std::vector<std::string>& roots) {
  Roots held = HoldRoots(roots);
  std::lock_guard<std::mutex> guard(g_roots_lock);
  g_read_roots = std::move(held);
  // Set even for an empty list, which then leaves the write roots as the only readable folders.
  g_reads_confined = true;
}

bool ResolveReadableHostPath(const std::string& host_path, std::string* out) {
  std::string real;
  if (!ExistingRealPath(host_path, &real)) return false;
  RootMatch match;
  // ReadsConfined gives the lock back before FindRoot takes it; the mutex is not recursive, so
  // holding it across both would deadlock.
  if (ReadsConfined() && !FindRoot(real, RootAccess::kRead, &match)) return false;
  *out = real;
  return true;
}

bool HostPathForRead(const char* engine_path, std::string* out) {
  std::string host;
  if (!HostPath(engine_path, &host)) return false;
  return ResolveReadableHostPath(host, out);
}

void SetStartRoots(const std::vector<std::string>& roots) {
  std::vector<std::string> resolved = RootPaths(roots);
  std::lock_guard<std::mutex> guard(g_roots_lock);
  g_start_roots = std::move(resolved);
}

bool ResolveStartableHostPath(const std::string& host_path, std::string* out) {
  std::string real;
  if (!ExistingRealPath(host_path, &real)) return false;
  std::lock_guard<std::mutex> guard(g_roots_lock);
  // Unlike reads, starting has no open state: with no start roots the loop finds nothing and the
  // answer is no.
  for (const std::string& root : g_start_roots) {
    if (UnderRoot(real, root)) {
      *out = real;
      return true;
    }
  }
  return false;
}

void ResetPathRoots() {
  std::lock_guard<std::mutex> guard(g_roots_lock);
  g_roots.clear();
  g_read_roots.clear();
  g_start_roots.clear();
  g_reads_confined = false;
}
