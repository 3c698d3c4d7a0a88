// The pass-through compiler of the development layout. No script compiler exists here: kxcom hands the
// project's already compiled files (chbin/*.kxb) to the engine through the compiler link, and names
// the project folder. The project is KESTRIX_PROJECT_DIR when set, else the engine's folder.
//
// Started by the engine as "kxcom kx" with its control block's name in KESTRIX_COMPILER_LINK;
// exit status 0 after a hand-over, non-zero when there was none.
#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/confined_open.h"
#include "platform/host_path.h"
#include "platform/shared_memory.h"
#include "platform/text_sjis.h"
#include "script/data/compiler_link.h"

namespace {

struct HandedFile {
  std::string name;  // engine name, "chbin\..."
  std::vector<char> data;
};

bool ReadU32(const SharedBlock& b, size_t at, uint32_t* v) {
  uint8_t x[4];
  if (!ReadShared(b, at, x, 4)) return false;
  *v = uint32_t{x[0]} | uint32_t{x[1]} << 8 | uint32_t{x[2]} << 16 | uint32_t{x[3]} << 24;
  return true;
}

bool WriteU32(const SharedBlock& b, size_t at, uint32_t v) {
  const uint8_t x[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return WriteShared(b, at, x, 4);
}

// Reads the open file whole. false on a read error.
bool ReadWhole(int fd, std::vector<char>* data) {
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n == 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data->insert(data->end(), chunk, chunk + n);
  }
}

// The project's chbin/*.kxb. The game's files are outside input: only regular files whose real path
// lies inside chbin are handed over; a link leading out (of chbin, or chbin out of the project), a
// FIFO or a device is as a missing file. chbin is the one root, held open from here on, and the test
// that it lies in the project is made on that descriptor; every file opens beneath it.
std::vector<HandedFile> CompiledFiles(const std::string& project) {
  std::vector<HandedFile> files;
  const std::string named = project + "/chbin";
  SetReadRoots({named});
  const int chbin_fd = OpenFolderConfined(named, RootAccess::kRead);
  if (chbin_fd < 0) return files;
  const std::string chbin = RealPathOfDescriptor(chbin_fd);
  DIR* d = chbin.rfind(project + "/", 0) == 0 ? fdopendir(chbin_fd) : nullptr;
  if (!d) {
    close(chbin_fd);
    return files;
  }
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() < 5 || strcasecmp(name.c_str() + name.size() - 4, ".kxb") != 0) continue;
    const int fd = OpenRegularForRead(chbin + "/" + name);
    if (fd < 0) continue;
    HandedFile f;
    const bool read_whole = ReadWhole(fd, &f.data);
    close(fd);
    if (!read_whole) continue;
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    f.name = "chbin\\" + Utf8ToCp932(name);
    files.push_back(std::move(f));
  }
  closedir(d);
  std::sort(files.begin(), files.end(), [](const HandedFile& a, const HandedFile& b) { return a.name < b.name; });
  return files;
}

}  // namespace

int main() {
  const char* control_name = std::getenv(kCompilerLinkEnv);
  std::string link;
  if (!control_name || !SharedBlockLink(kControlBlockName, control_name, &link)) return 2;
  SharedBlock control;
  if (!OpenSharedBlock(control_name, &control)) return 2;
  char engine_folder[kCtlFolderSize] = {};
  if (!ReadShared(control, kCtlFolder, engine_folder, sizeof engine_folder - 1)) return 2;

  const char* chosen = std::getenv("KESTRIX_PROJECT_DIR");
  std::string project = chosen && chosen[0] ? chosen : engine_folder;
  char real[PATH_MAX];
  if (!realpath(project.c_str(), real)) return 3;
  project = real;
  if (project.size() + 1 > kCtlFolderSize) return 3;

  const std::vector<HandedFile> files = CompiledFiles(project);
  uint64_t total = 0;
  for (const HandedFile& f : files) total += 8 + f.name.size() + 1 + f.data.size();
  if (total > UINT32_MAX) return 3;
  if (!WriteU32(control, kCtlFileCount, static_cast<uint32_t>(files.size())) ||
      !WriteU32(control, kCtlDataSize, static_cast<uint32_t>(total)) || !WriteU32(control, kCtlCompilerStatus, 1)) {
    return 2;
  }
  uint32_t engine = 0;
  while (!ReadU32(control, kCtlEngineStatus, &engine) || engine != 1) {
    if (getppid() == 1) return 2;  // the engine is gone
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  SharedBlock data;
  if (!OpenSharedBlock(SharedBlockName(kDataBlockName, link), &data)) return 2;
  size_t at = 0;
  for (const HandedFile& f : files) {
    const uint32_t name_length = static_cast<uint32_t>(f.name.size() + 1);
    if (!WriteU32(data, at, name_length) || !WriteShared(data, at + 4, f.name.c_str(), name_length)) return 2;
    at += 4 + name_length;
    if (!WriteU32(data, at, static_cast<uint32_t>(f.data.size())) ||
        (!f.data.empty() && !WriteShared(data, at + 4, f.data.data(), f.data.size()))) {
      return 2;
    }
    at += 4 + f.data.size();
  }
  const uint8_t ok = 1;
  if (!WriteShared(control, kCtlFolder, project.c_str(), project.size() + 1) ||
      !WriteShared(control, kCtlResult, &ok, 1)) {
    return 2;
  }
  CloseSharedBlock(&data, false);
  CloseSharedBlock(&control, false);
  return 0;
}
