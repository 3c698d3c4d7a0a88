#include "shell/shell_open.h"

#include <strings.h>
#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/default_app.h"
#include "platform/gui_call_queue.h"
#include "platform/host_path.h"
#include "platform/process.h"
#include "platform/termination_signal.h"
#include "platform/text_sjis.h"
#include "script/vm/stop_flag.h"
#include "shell/engine_paths.h"

namespace {

std::mutex g_children_lock;
std::vector<pid_t> g_children;

void Remember(pid_t pid) {
  std::lock_guard<std::mutex> guard(g_children_lock);
  g_children.push_back(pid);
}

// scheme:rest with a scheme of two or more letters, digits, '+', '-' or '.', starting with a letter.
bool IsAddress(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (i == 0 ? !letter : !(letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
  }
  return true;
}

pid_t StartXdgOpen(const std::string& target) {
  const std::string xdg = FindOnPlayersPath("xdg-open");
  if (xdg.empty()) return -1;
  const pid_t pid = StartProgram(xdg, {xdg, target});
  if (pid <= 0) return -1;
  Remember(pid);
  return 0;
}

pid_t StartChild(const std::string& program, std::vector<std::string> args, bool named_by_game) {
  const pid_t pid = named_by_game ? StartGameProgram(program, args) : StartProgram(program, args);
  if (pid <= 0) return -1;
  Remember(pid);
  return pid;
}

// Other schemes can start handlers that run things; a game may open web pages and mail only.
bool AddressMayOpen(const std::string& address) {
  const std::string scheme = address.substr(0, address.find(':'));
  for (const char* allowed : {"http", "https", "mailto"}) {
    if (strcasecmp(scheme.c_str(), allowed) == 0) return true;
  }
  return false;
}

// Any execute bit makes a file a program, never a document: the desktop might run it too.
bool HasExecuteBit(const std::string& real) {
  struct stat st;
  return stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

// What opening `engine_path` would do.
enum class Opening { kNothing, kProgram, kDocument };

// Decides how `engine_path` opens, with `real` its absolute real path: a program only as one the game
// may start (process.h), a document only where the engine may read. Any other executable file is
// neither.
Opening Classify(const char* engine_path, std::string* real) {
  std::string host;
  if (!HostPath(engine_path, &host)) return Opening::kNothing;
  if (!ResolveReadableHostPath(host, real)) return Opening::kNothing;
  if (HasExecuteBit(*real)) return ResolveGameProgram(*real, real) ? Opening::kProgram : Opening::kNothing;
  return Opening::kDocument;
}

}  // namespace

pid_t OpenThroughShell(const char* engine_path, const char* params) {
  std::string utf8 = Cp932ToUtf8(engine_path ? engine_path : "");
  if (IsAddress(utf8)) {
    if (!AddressMayOpen(utf8)) return -1;
    // The command made every '/' of the text a path separator; an address needs them back.
    for (char& c : utf8) {
      if (c == '\\') c = '/';
    }
    return StartXdgOpen(utf8);
  }
  std::string real;
  switch (Classify(engine_path, &real)) {
    case Opening::kNothing: return -1;
    case Opening::kProgram: {
      // The parameter text is split into arguments; no shell ever reads it.
      std::vector<std::string> args = {real};
      for (std::string& a : SplitArgumentText(Cp932ToUtf8(params ? params : ""))) args.push_back(std::move(a));
      return StartChild(real, std::move(args), true);
    }
    case Opening::kDocument: break;
  }
  const std::string app = FindDefaultApplication(real);
  if (!app.empty()) return StartChild(app, {app, real}, false);
  return StartXdgOpen(real);
}

void WaitForOpenedProgram(pid_t pid) {
  if (pid <= 0) return;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(g_children_lock);
      bool mine = false;
      for (size_t i = 0; i < g_children.size(); ++i) {
        if (g_children[i] != pid) continue;
        mine = true;
        if (ProgramEnded(pid)) {
          g_children.erase(g_children.begin() + static_cast<std::ptrdiff_t>(i));
          return;
        }
        break;
      }
      if (!mine) return;
    }
    if (StopFlag.load(std::memory_order_relaxed) != 0 || TerminationSignalPending()) return;
    ServeGuiCalls();
    // A real child: real time, whatever clock the engine runs on.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ReapOpenedPrograms() {
  std::lock_guard<std::mutex> guard(g_children_lock);
  for (size_t i = 0; i < g_children.size();) {
    if (ProgramEnded(g_children[i])) {
      g_children.erase(g_children.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

std::string ProgramThatOpens(const char* engine_path) {
  std::string real;
  switch (Classify(engine_path, &real)) {
    case Opening::kNothing: return "";
    case Opening::kProgram: return EngineFormOfHostPath(real);
    case Opening::kDocument: break;
  }
  const std::string app = FindDefaultApplication(real);
  return app.empty() ? std::string() : EngineFormOfHostPath(app);
}
