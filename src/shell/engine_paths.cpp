/*
 * Works out where the program, game, project and user folders are and keeps them as host paths and
 * as the paths scripts see. InitPaths clears both records, fills HostPaths and derives the engine
 * forms through EngineFormOfHostPath. EnginePaths.project_folder stays empty here, because a later
 * start-up step sets it.
 */
#include "shell/engine_paths.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/host_facts.h"
#include "platform/text_sjis.h"
#include "script/data/named_file.h"
#include "script/object_tree.h"

EnginePathsRecord EnginePaths;
HostPathsRecord HostPaths;

namespace {

std::string Lower(std::string text) {
  ToLowerSjis(text.data());
  return text;
}

std::string AbsoluteHostPath(const char* path) {
  char resolved[PATH_MAX];
  // realpath fails for a path that does not exist; such a path is kept when absolute and otherwise
  // joined to the working directory, with any ".." parts left in.
  if (realpath(path, resolved)) return resolved;
  if (path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Every '\' that begins a character becomes ':'.
std::string ColonSeparated(std::string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    // The second byte of a Shift-JIS character can equal the backslash's code, 0x5C, so it is
    // stepped over to keep the character whole.
    if (LeadByteTable[c] && i + 1 < text.size()) {
      ++i;
    } else if (c == '\\') {
      text[i] = ':';
    }
  }
  return text;
}

}  // namespace

std::string EngineFormOfHostPath(const std::string& host_path) {
  std::string text = Utf8ToCp932(host_path);
  // No lead-byte check is needed here: second bytes in Shift-JIS start at 0x40, above '/' at 0x2F.
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

int InitPaths(const std::string& program_file, const char* game_dir_override, const char* project_dir_override) {
  ResetEnginePaths();
  // The records are already empty at this point, so a failed call leaves no old paths behind.
  if (program_file.empty()) return -1;
  HostPaths.program_file = program_file;
  const size_t slash = program_file.rfind('/');
  const std::string program_name = slash == std::string::npos ? program_file : program_file.substr(slash + 1);
  if (game_dir_override && game_dir_override[0] != '\0') {
    HostPaths.game_folder = WithoutTrailingSlashes(AbsoluteHostPath(game_dir_override));
  } else if (slash == std::string::npos || slash == 0) {
    // A slash at index 0 means the program lies in the root, where cutting at the slash would give
    // an empty folder.
    HostPaths.game_folder = slash == 0 ? "/" : AbsoluteHostPath(".");
  } else {
    HostPaths.game_folder = program_file.substr(0, slash);
  }
  HostPaths.program_folder = slash == std::string::npos ? AbsoluteHostPath(".")
                             : slash == 0               ? "/"
                                                        : program_file.substr(0, slash);
  HostPaths.project_folder = project_dir_override && project_dir_override[0] != '\0'
                                 ? WithoutTrailingSlashes(AbsoluteHostPath(project_dir_override))
                                 : HostPaths.game_folder;

  EnginePaths.program_path = Lower(EngineFormOfHostPath(program_file));
  // For the root folder the prefix is empty, so that adding a separator below gives one and not
  // two.
  const std::string folder = HostPaths.game_folder == "/" ? std::string() : HostPaths.game_folder;
  // Game folder /games/Demo and program kestrix give ":games:demo:kestrix".
  EnginePaths.InstanceName = ColonSeparated(Lower(EngineFormOfHostPath(folder + "/" + program_name)));
  EnginePaths.program_folder = Lower(EngineFormOfHostPath(folder)) + "\\";

  // The engine's own folders in the user's data and documents folders: the scripts see these, and
  // games add their own folder inside; the rest of the user's folders stay out of a game's reach.
  const std::string app_data = HostAppDataFolder();
  if (!app_data.empty()) {
    HostPaths.data_folder = (app_data == "/" ? "" : app_data) + "/kestrix";
    EnginePaths.app_data_folder = EngineFormOfHostPath(HostPaths.data_folder);
  }
  const std::string documents = HostDocumentsFolder();
  if (!documents.empty()) {
    HostPaths.documents_folder = (documents == "/" ? "" : documents) + "/Kestrix";
    EnginePaths.documents_folder = EngineFormOfHostPath(HostPaths.documents_folder);
  }
  return 0;
}

int FileNameFromPath(char* out, size_t cap, const char* path) {
  // With no capacity not even the terminator could be written, so `out` is left untouched.
  if (cap == 0) return 0;
  out[0] = '\0';
  if (!path || path[0] == '\0') return 0;
  const size_t n = std::strlen(path);
  size_t name_start = 0;
  bool found = false;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = static_cast<uint8_t>(path[i]);
    if (LeadByteTable[c] && i + 1 < n) {
      ++i;
    } else if (c == '\\' || c == '/') {
      found = true;
      // Each later separator moves the start on, so "a\b/c.png" ends up at "c.png".
      name_start = i + 1;
    }
  }
  if (!found || name_start >= n) return 0;
  // One byte is kept for the terminator: a capacity of 5 copies at most 4 bytes.
  const size_t len = std::min(n - name_start, cap - 1);
  std::memcpy(out, path + name_start, len);
  out[len] = '\0';
  return 1;
}

void ResetEnginePaths() {
  EnginePaths = EnginePathsRecord{};
  HostPaths = HostPathsRecord{};
}
