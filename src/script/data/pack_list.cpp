// Registering packs: the folder walk that finds them and the header check of each one.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/confined_open.h"
#include "platform/host_path.h"
#include "platform/text_sjis.h"
#include "script/data/le_bytes.h"
#include "script/data/pack_directory.h"
#include "script/data/sjis_case.h"
#include "script/errors/error_report.h"

namespace {

constexpr size_t kMaxQueuedFolders = 1000;
constexpr int kMaxFolderDepth = 31;

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && SjisEqualNoCase(text.data() + text.size() - n, n, suffix, n);
}

// 1 to 9 for "update1.kxp" to "update9.kxp" in any case, else 0.
int UpdatePackNumber(const std::string& file_name) {
  // The 11 bytes are "update", one digit and ".kxp": "Update3.KXP" gives 3, while "update10.kxp"
  // has 12 and gives 0.
  if (file_name.size() != 11 || !SjisEqualNoCase(file_name.data(), 6, "update", 6)) return 0;
  if (!SjisEqualNoCase(file_name.data() + 7, 4, ".kxp", 4)) return 0;
  const char digit = file_name[6];
  return (digit >= '1' && digit <= '9') ? digit - '0' : 0;
}

struct QueuedFolder {
  std::string path;  // engine path, lower-case
  std::string host;  // the same folder as the host names it
  int depth;
};

}  // namespace

// Registers one pack once its header passes. 0 also covers a file without the magic, which is
// skipped without an error; a negative result follows a reported error and leaves PackList
// unchanged.
int AddPackFile(const std::string& path, const std::string& host_path) {
  if (PackList.paths.size() >= kMaxPacks) {
    RaiseErrorF(104130, 1, static_cast<int>(kMaxPacks));
    return -1;
  }
  PackFile file;
  if (OpenPackFile(&file, host_path) != 0) {
    RaiseErrorF(901040, 1, path.c_str());
    return -2;
  }
  uint8_t header[12];
  const uint64_t length = FileLength(&file);
  const bool have_magic = length >= 4 && ReadBytes(&file, header, 4) == 0;
  const bool have_header = length >= kPackHeaderSize && have_magic && ReadBytes(&file, header + 4, 8) == 0;
  CloseFile(&file);
  // Four bytes are compared, so the zero after "KXP" is part of the magic.
  if (!have_magic || std::memcmp(header, "KXP", 4) != 0) return 0;
  if (!have_header) {
    // The magic is there but the header is cut short: the pack cannot be read.
    RaiseErrorF(901040, 1, path.c_str());
    return -2;
  }
  const uint32_t version = LoadU32(header + 4);
  const uint32_t entry_count = LoadU32(header + 8);
  if (version < kMinPackVersion) {
    RaiseErrorF(104120, 1, path.c_str());
    return -1;
  }
  // Subtracting keeps a huge count from wrapping a sum; it relies on total_entries not exceeding
  // the maximum, which this check maintains.
  if (entry_count > kMaxPackEntries - PackList.total_entries) {
    RaiseErrorF(104140, 1, static_cast<int>(kMaxPackEntries));
    return -1;
  }
  // Paths, host paths and counts share one index, so they grow together and only after the checks
  // above.
  PackList.total_entries += entry_count;
  PackList.paths.push_back(path);
  PackList.host_paths.push_back(host_path);
  PackList.entry_counts.push_back(entry_count);
  return 0;
}

int AddPack(const char* path) {
  if (PackList.paths.size() >= kMaxPacks) {
    RaiseErrorF(104130, 1, static_cast<int>(kMaxPacks));
    return -1;
  }
  std::string host;
  // An appended pack is read from the program file; `path` then serves only as its registered name
  // and in errors.
  if (AppendedPack.appended) {
    host = AppendedPack.program_path;
  } else if (!HostPath(path, &host)) {
    RaiseErrorF(901040, 1, path);
    return -2;
  }
  return AddPackFile(path, host);
}

// Walks breadth-first from the start folder (depth 1), so a folder's packs register before those
// of its "pac" subfolders. A folder that cannot be resolved or opened counts as empty; packs
// registered before a failure stay registered.
int FindPacks(const char* start_folder, int depth_limit) {
  std::vector<QueuedFolder> queue;
  std::string start_host;
  if (!HostPath(start_folder, &start_host)) return 0;
  queue.push_back({LowerSjis(start_folder, std::strlen(start_folder)), start_host, 1});
  for (size_t q = 0; q < queue.size(); ++q) {
    // A copy, because push_back below may move the queue's elements and leave a reference
    // dangling.
    const QueuedFolder folder = queue[q];
    if (folder.depth > kMaxFolderDepth) {
      RaiseError(104111, 1);
      return -1;
    }
    std::vector<std::string> names;
    // The folders and packs of the game, beneath its roots: a link leading out is no entry.
    const int fd = OpenFolderConfined(folder.host, RootAccess::kRead);
    // fdopendir takes over the descriptor and closedir closes it, so close is needed only when
    // fdopendir fails.
    if (DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr) {
      while (const dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
      }
      closedir(dir);
    } else if (fd >= 0) {
      close(fd);
    }
    for (const std::string& name : names) {
      const std::string host = folder.host + "/" + name;
      struct stat st;
      if (!StatConfined(host, RootAccess::kRead, &st)) continue;
      const std::string engine_name = Utf8ToCp932(name);
      if (S_ISDIR(st.st_mode)) {
        // With depth_limit 1 the start folder's "pac" is entered, but a "pac" inside that one,
        // seen at depth 2, is not.
        if (name.size() != 3 || !SjisEqualNoCase(name.data(), 3, "pac", 3) || folder.depth > depth_limit) continue;
        if (queue.size() >= kMaxQueuedFolders) {
          RaiseError(104110, 1);
          return -1;
        }
        queue.push_back(
            {folder.path + "\\" + LowerSjis(engine_name.data(), engine_name.size()), host, folder.depth + 1});
        continue;
      }
      if (!S_ISREG(st.st_mode) || name.size() <= 3 || !EndsWithNoCase(name, ".kxp")) continue;
      const std::string path = folder.path + "\\" + LowerSjis(engine_name.data(), engine_name.size());
      if (const int n = UpdatePackNumber(name)) {
        // Update packs are only noted by number here, unopened and outside the pack limits; a
        // later find with the same number replaces the earlier one.
        PackList.update_paths[n] = path;
        PackList.update_host_paths[n] = host;
        continue;
      }
      if (AddPackFile(path, host) < 0) return -1;
    }
  }
  return 0;
}
