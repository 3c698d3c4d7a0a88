#include "shell/file_system_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/confined_open.h"
#include "platform/host_path.h"
#include "script/data/file_probes.h"
#include "script/data/pack_file.h"
#include "script/data/save_data.h"
#include "script/object_tree.h"
#include "shell/engine_paths.h"

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A fresh file in the folder `dir`, named at random, for writing. Made 0644 less the umask, whatever
// the mode of the file copied: a copy never becomes a program.
int CreateTemporaryIn(int dir, std::string* name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random));
    *name = std::string(".kxcopy.") + suffix;
    const int fd = openat(dir, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Copies the open file `in` into a fresh temporary file in the folder `dir`, then renames it over
// `target` there. The temporary file is removed when anything fails.
bool CopyThroughTemporary(int in, int dir, const std::string& target) {
  std::string name;
  const int out = CreateTemporaryIn(dir, &name);
  if (out < 0) return false;
  bool ok = true;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  if (close(out) != 0) ok = false;
  if (ok) ok = renameat(dir, name.c_str(), dir, target.c_str()) == 0;
  if (!ok) unlinkat(dir, name.c_str(), 0);
  return ok;
}

// The host path's last component, split off.
void SplitLast(const std::string& host, std::string* folder, std::string* last) {
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos) {
    folder->assign(".");
    *last = host;
  } else {
    folder->assign(slash == 0 ? "/" : host.substr(0, slash));
    *last = host.substr(slash + 1);
  }
}

// True when the last character of `name` is a single-byte '\'.
bool EndsWithSeparator(const char* name) {
  bool ends = false;
  for (size_t i = 0; name[i] != '\0'; ++i) {
    const uint8_t c = static_cast<uint8_t>(name[i]);
    if (LeadByteTable[c] && name[i + 1] != '\0') {
      ++i;
      ends = false;
    } else {
      ends = c == '\\';
    }
  }
  return ends;
}

// The names in the open folder `dir` that `pattern` matches, in name order; `dir` is closed.
std::vector<std::string> MatchingNames(int dir, const std::string& pattern) {
  std::vector<std::string> matches;
  DIR* d = fdopendir(dir);
  if (!d) {
    close(dir);
    return matches;
  }
  while (dirent* e = readdir(d)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (fnmatch(pattern.c_str(), entry.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0) matches.push_back(entry);
  }
  closedir(d);
  std::sort(matches.begin(), matches.end());
  return matches;
}

// Finds `name` on disk as a directory search does: '*' and '?' in the last component match without
// regard to case, and the first match in name order is taken. A name ending with a separator names
// no entry and finds nothing. What lies outside the read roots is not there.
bool FindOnDisk(const char* name, struct stat* st) {
  if (EndsWithSeparator(name)) return false;
  std::string host;
  if (!HostPath(name, &host)) return false;
  std::string folder, last;
  SplitLast(host, &folder, &last);
  if (last.find_first_of("*?") == std::string::npos) return StatConfined(host, RootAccess::kRead, st);
  const int dir = OpenFolderConfined(folder, RootAccess::kRead);
  if (dir < 0) return false;
  // Only '*' and '?' are wildcards: a '[' stands for itself.
  std::string pattern;
  for (char c : last) pattern += c == '[' ? std::string("[[]") : std::string(1, c);
  for (const std::string& m : MatchingNames(dir, pattern)) {
    if (StatConfined(folder + "/" + m, RootAccess::kRead, st)) return true;
  }
  return false;
}

// The folder of the engine path `path` opened beneath the write roots, with the last component.
int OpenWritableParent(const char* path, std::string* last) {
  std::string host;
  if (!HostPath(path, &host)) return -1;
  return OpenParentConfined(host, RootAccess::kWrite, last);
}

}  // namespace

int32_t CreateDirectoryChain(const char* path) {
  if (!path) return 0;
  const size_t n = std::strlen(path);
  std::string part;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = static_cast<uint8_t>(path[i]);
    if (LeadByteTable[c] && i + 1 < n) {
      ++i;
      continue;
    }
    if (c != '\\' || i == 0) continue;
    part.assign(path, i);
    std::string host;
    // Existing folders make the call fail harmlessly; a folder outside the allowed roots is refused.
    if (HostPath(part.c_str(), &host)) MakeFolderConfined(host, 0777);
  }
  ForgetHostPathCache();
  return 0;
}

bool CopyFileConfined(const char* from, const char* to) {
  std::string source;
  if (!HostPath(from, &source)) return false;
  const int in = OpenRegularForRead(source);
  if (in < 0) return false;
  std::string target;
  const int dir = OpenWritableParent(to, &target);
  if (dir < 0) {
    close(in);
    return false;
  }
  struct stat in_stat, out_stat;
  bool ok = fstat(in, &in_stat) == 0;
  // Onto itself (the same file under another spelling or another case): the content stays as it is.
  const bool same = ok && fstatat(dir, target.c_str(), &out_stat, AT_SYMLINK_NOFOLLOW) == 0 &&
                    out_stat.st_dev == in_stat.st_dev && out_stat.st_ino == in_stat.st_ino;
  if (ok && !same) ok = CopyThroughTemporary(in, dir, target);
  close(in);
  close(dir);
  ForgetHostPathCache();
  return ok;
}

bool DeleteFileConfined(const char* path) {
  std::string last;
  const int dir = OpenWritableParent(path, &last);
  if (dir < 0) return false;
  // unlinkat without AT_REMOVEDIR never removes a folder; a link is removed, not what it leads to.
  const bool ok = unlinkat(dir, last.c_str(), 0) == 0;
  close(dir);
  ForgetHostPathCache();
  return ok;
}

bool RemoveFolderConfined(const char* path) {
  std::string last;
  const int dir = OpenWritableParent(path, &last);
  if (dir < 0) return false;
  const bool ok = unlinkat(dir, last.c_str(), AT_REMOVEDIR) == 0;
  close(dir);
  ForgetHostPathCache();
  return ok;
}

uint8_t FileOrFolderExists(const char* name, uint8_t mode) {
  if (!name) return 0;
  if (mode == 1) {
    struct stat st;
    return FindOnDisk(name, &st) && S_ISDIR(st.st_mode) ? 1 : 0;
  }
  FileSource source{};
  int r = FindInRuntimeLists(&source, name);
  if (r == 0) r = FindInNameList(&source, name);
  if (AppendedPack.appended) {
    if (r == 0) r = FindInPackIndex(&source, name);
    if (r == 0) r = ProbeDiskFile(&source, name, 0);
  } else {
    if (r == 0) r = ProbeDiskFile(&source, name, 0);
    if (r == 0) r = FindInPackIndex(&source, name);
  }
  return r > 0 ? 1 : 0;
}

uint64_t DiskFileSize(const char* name) {
  struct stat st;
  if (!name || !FindOnDisk(name, &st) || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_size);
}

void SetFileCommandRoots() {
  // The save folder lies inside the project folder and is no root of its own: a save folder that is
  // a link leading out is refused like any other path out.
  SetWriteRoots({HostPaths.game_folder, HostPaths.project_folder, HostPaths.data_folder, HostPaths.documents_folder});
  // The engine's program folder is no root: installed, it is a system folder of programs; a game run
  // in it has it as its game folder.
  SetReadRoots({});
  SetStartRoots({HostPaths.game_folder});
}
