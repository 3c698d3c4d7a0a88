/*
 * Starts child programs with a controlled environment, signal state and set of descriptors, and
 * finds the programs to start. A game's program has to pass the start roots and further checks
 * before it reaches StartProgram, while helpers are looked up beside the engine's own executable
 * and system tools on the PATH. The environment captured at startup, kept under a mutex, feeds
 * both the children and the PATH lookup; until it is captured, the current one is used. The caller
 * keeps the returned pid and polls it with ProgramEnded, which also reaps the child.
 */
#include "platform/process.h"

#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/host_path.h"

extern char** environ;

namespace {

std::mutex g_env_lock;
bool g_env_captured = false;
std::vector<std::string> g_start_env;

std::string RealPath(const std::string& path) {
  char* r = realpath(path.c_str(), nullptr);
  if (!r) return "";
  std::string s(r);
  std::free(r);
  return s;
}

// Any one of the three execute bits is enough here; whether this user may run the file is a
// separate question.
bool IsExecutableRegular(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0; }

// The environment a child gets: the start environment (or the current one before it is captured),
// without the variables `extra_env` sets, then `extra_env`.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra_env) {
  std::vector<std::string> base;
  {
    std::lock_guard<std::mutex> guard(g_env_lock);
    if (g_env_captured) {
      base = g_start_env;
    } else {
      for (char** e = environ; e && *e; ++e) base.emplace_back(*e);
    }
  }
  std::vector<std::string> env;
  for (std::string& entry : base) {
    // The key includes its "=", so "PATH=/bin" is compared over 5 characters and an extra
    // "PATHEXT=x" does not replace it.
    const size_t key = entry.find('=') == std::string::npos ? entry.size() : entry.find('=') + 1;
    bool replaced = false;
    for (const std::string& x : extra_env) replaced = replaced || x.compare(0, key, entry, 0, key) == 0;
    if (!replaced) env.push_back(std::move(entry));
  }
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  return env;
}

}  // namespace

// Changes made to the environment after this call do not reach the children, so it belongs before
// the first such change. A second call replaces the copy.
void CaptureStartEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  std::lock_guard<std::mutex> guard(g_env_lock);
  g_start_env = std::move(env);
  g_env_captured = true;
}

void ForgetStartEnvironment() {
  std::lock_guard<std::mutex> guard(g_env_lock);
  g_start_env.clear();
  g_env_captured = false;
}

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& extra_env) {
  // posix_spawn does not search the PATH, and a relative name would depend on the current folder,
  // so an absolute path is required.
  if (program.empty() || program[0] != '/') return -1;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // The pointers borrow from args, which outlives the spawn. Nothing is put in front, so args[0]
  // has to be the name the child sees as its own.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = ChildEnvironment(extra_env);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  // These point into env, which therefore must not change or go away before posix_spawn returns.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Only 0 to 2 cross over, whatever a library of the engine opened without close-on-exec.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  // The child starts with no signal blocked or ignored, whatever thread starts it.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  pid_t pid = -1;
  // The first step to fail ends the chain and nothing is spawned: a child never starts with half
  // of the setup. The flags matter too, since without them the mask and the defaults are ignored.
  const bool ready = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                     posix_spawnattr_setsigmask(&attr, &none) == 0 && posix_spawnattr_setsigdefault(&attr, &all) == 0 &&
                     posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  if (ready && posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool ResolveGameProgram(const std::string& host_path, std::string* real) {
  std::string resolved;
  if (!ResolveStartableHostPath(host_path, &resolved)) return false;
  struct stat st, self;
  if (stat(resolved.c_str(), &st) != 0 || !IsExecutableRegular(st)) return false;
  // Started with a switch of the game's choosing, the engine would do what no game may ask of it.
  if (stat("/proc/self/exe", &self) != 0 || (st.st_dev == self.st_dev && st.st_ino == self.st_ino)) return false;
  *real = resolved;
  return true;
}

pid_t StartGameProgram(const std::string& host_path, const std::vector<std::string>& args,
                       const std::vector<std::string>& extra_env) {
  std::string real;
  if (!ResolveGameProgram(host_path, &real)) return -1;
  return StartProgram(real, args, extra_env);
}

std::string EngineHelperPath(const char* name) {
  // A bare file name is required: a slash would let the name lead out of the engine's folder.
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr) return "";
  const std::string self = RealPath("/proc/self/exe");
  const size_t slash = self.rfind('/');
  if (slash == std::string::npos) return "";
  // The slash is kept: "/opt/k/engine" gives "/opt/k/" plus the name. A missing helper resolves to
  // an empty string, refused below.
  const std::string helper = RealPath(self.substr(0, slash + 1) + name);
  struct stat st;
  if (helper.empty() || stat(helper.c_str(), &st) != 0 || !IsExecutableRegular(st)) return "";
  return helper;
}

std::string FindOnPlayersPath(const char* name) {
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr) return "";
  // The player's PATH: the one the engine was started with; without one, the system's folders.
  std::string folders = "/usr/bin:/bin";
  {
    std::lock_guard<std::mutex> guard(g_env_lock);
    if (g_env_captured) {
      for (const std::string& e : g_start_env) {
        // The loop does not stop at a match, so the last PATH entry wins if there are several.
        if (e.compare(0, 5, "PATH=") == 0) folders = e.substr(5);
      }
    } else if (const char* path = std::getenv("PATH")) {
      folders = path;
    }
  }
  size_t pos = 0;
  while (pos <= folders.size()) {
    size_t colon = folders.find(':', pos);
    if (colon == std::string::npos) colon = folders.size();
    const std::string dir = folders.substr(pos, colon - pos);
    pos = colon + 1;
    // An empty part of PATH traditionally means the current folder. It is skipped along with
    // relative ones, so the result does not depend on where the process stands.
    if (dir.empty() || dir[0] != '/') continue;
    const std::string candidate = dir + "/" + name;
    struct stat st;
    // The mode bits may belong to another user or group, so access asks about this user, and the
    // search goes on if the answer is no.
    if (stat(candidate.c_str(), &st) == 0 && IsExecutableRegular(st) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

bool ProgramEnded(pid_t pid) {
  int status = 0;
  const pid_t r = waitpid(pid, &status, WNOHANG);
  // waitpid gives 0 while the child runs. An error counts as ended, so a pid that was already
  // reaped is not waited for forever.
  return r == pid || r < 0;
}
