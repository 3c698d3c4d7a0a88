/*
 * Compares the real path of a candidate folder with the home folder and the XDG base folders, and
 * turns the first match into a reason text. RefuseOpenFolders checks the game folder before the
 * project folder, because a refused project folder is replaced by the game folder, which must have
 * passed by then.
 */
#include "shell/folder_refusal.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "shell/engine_paths.h"

namespace {

// The real path of the longest part of `path` that exists, then the rest as written.
std::string RealPathAsFarAsItExists(const std::string& path) {
  std::string head = path;
  while (head.size() > 1 && head.back() == '/') head.pop_back();
  std::string tail;
  // Each round moves the last component from head to tail until realpath succeeds. For
  // "/home/p/new/x" where only /home/p exists, tail grows to "/x", then "/new/x", and is joined to
  // the real path of /home/p.
  while (!head.empty()) {
    if (char* r = realpath(head.c_str(), nullptr)) {
      std::string real(r);
      std::free(r);
      if (tail.empty()) return real;
      // The tail already begins with '/', so joining it to a real path of "/" would double the
      // slash.
      return real == "/" ? tail : real + tail;
    }
    const size_t slash = head.rfind('/');
    if (slash == std::string::npos) break;
    tail = head.substr(slash) + tail;
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
  return path;
}

// True when `outer` is `inner` or a folder above it.
bool Holds(const std::string& outer, const std::string& inner) {
  if (outer == "/") return true;
  if (inner.compare(0, outer.size(), outer) != 0) return false;
  // The prefix must end at a component boundary: "/home/p" holds "/home/p/x" but not "/home/pat".
  return inner.size() == outer.size() || inner[outer.size()] == '/';
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
  return "";
}

// An XDG base folder: the variable when it holds an absolute path (others are to be ignored), else
// its default below the home folder.
std::string XdgFolder(const char* variable, const std::string& home, const char* fallback) {
  if (const char* v = std::getenv(variable); v && v[0] == '/') return v;
  return home.empty() ? std::string() : home + fallback;
}

}  // namespace

std::string RefusedFolderReason(const std::string& host_path) {
  const std::string folder = RealPathAsFarAsItExists(host_path);
  if (folder == "/") return "it is the root folder";
  const std::string home_given = HomeFolder();
  // Without a known home folder the XDG variables are still checked below when they hold absolute
  // paths; only their defaults drop out.
  if (!home_given.empty()) {
    const std::string home = RealPathAsFarAsItExists(home_given);
    if (folder == home) return "it is the player's home folder " + home;
    if (Holds(folder, home)) return "it holds the player's home folder " + home;
  }
  struct Private {
    const char* variable;
    const char* fallback;
    const char* what;
  };
  static const Private kPrivate[] = {
      {"XDG_CONFIG_HOME", "/.config", "configuration"},
      {"XDG_DATA_HOME", "/.local/share", "data"},
      {"XDG_STATE_HOME", "/.local/state", "state"},
  };
  for (const Private& p : kPrivate) {
    const std::string given = XdgFolder(p.variable, home_given, p.fallback);
    if (given.empty()) continue;
    const std::string inner = RealPathAsFarAsItExists(given);
    // Only this direction is tested: with the default data folder, ~/.local is refused because it
    // holds ~/.local/share, while a game in ~/.local/share/game passes.
    if (Holds(folder, inner)) return std::string("it holds the player's ") + p.what + " folder " + inner;
  }
  return "";
}

int RefuseOpenFolders() {
  const std::string game = RefusedFolderReason(HostPaths.game_folder);
  if (!game.empty()) {
    std::fprintf(stderr, "kestrix: the game folder %s is refused: %s\n", HostPaths.game_folder.c_str(), game.c_str());
    return -1;
  }
  if (HostPaths.project_folder == HostPaths.game_folder) return 0;
  const std::string project = RefusedFolderReason(HostPaths.project_folder);
  if (!project.empty()) {
    std::fprintf(stderr, "kestrix: the project folder %s is refused: %s; the game folder stands in for it\n",
                 HostPaths.project_folder.c_str(), project.c_str());
    HostPaths.project_folder = HostPaths.game_folder;
  }
  return 0;
}
