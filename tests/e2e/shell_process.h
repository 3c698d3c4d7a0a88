// Runs the built kestrix program as a child process with a chosen game folder, and collects its
// exit status and output.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kxe2e {

#ifdef KX_KESTRIX_BIN
inline const char* KestrixBin() { return KX_KESTRIX_BIN; }
#else
inline const char* KestrixBin() { return KX_BINARY_DIR "/kestrix"; }
#endif

struct Child {
  pid_t pid = -1;
  std::string out_path, err_path;
};

struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed; -1 when it did not end in time
  std::string out, err;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts `program` with `args` (after argument 0); `game_dir` empty runs without KESTRIX_GAME_DIR.
// Output goes to files beside `log_stem`.
inline Child Start(const std::string& program, const std::vector<std::string>& args, const std::string& game_dir,
                   const std::string& log_stem) {
  Child c;
  c.out_path = log_stem + ".out";
  c.err_path = log_stem + ".err";
  std::vector<std::string> env_store;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "KESTRIX_GAME_DIR=", 17) != 0) env_store.emplace_back(*e);
  }
  if (!game_dir.empty()) env_store.push_back("KESTRIX_GAME_DIR=" + game_dir);
  std::vector<char*> envp;
  for (std::string& s : env_store) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_store = {program};
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_store) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, c.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, c.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (posix_spawn(&c.pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return c;
}

// Waits up to `seconds` for the child; kills it when it does not end in time.
inline RunResult Wait(Child* c, int seconds = 120) {
  RunResult r;
  if (c->pid < 0) return r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(c->pid, &status, WNOHANG);
    if (done == c->pid) {
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(c->pid, SIGKILL);
      waitpid(c->pid, &status, 0);
      r.status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  c->pid = -1;
  r.out = ReadText(c->out_path);
  r.err = ReadText(c->err_path);
  return r;
}

// Keeps environment variables as they were, to put them back when a test that changed them ends.
class SavedEnvironment {
 public:
  void Keep(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const char* v = std::getenv(name);
      saved_.push_back({name, v ? v : "", v != nullptr});
    }
  }
  void Restore() {
    for (const Saved& s : saved_) {
      if (s.set) {
        setenv(s.name.c_str(), s.value.c_str(), 1);
      } else {
        unsetenv(s.name.c_str());
      }
    }
    saved_.clear();
  }

 private:
  struct Saved {
    std::string name, value;
    bool set;
  };
  std::vector<Saved> saved_;
};

inline RunResult Run(const std::string& program, const std::vector<std::string>& args, const std::string& game_dir,
                     const std::string& log_stem) {
  Child c = Start(program, args, game_dir, log_stem);
  return Wait(&c);
}

}  // namespace kxe2e
