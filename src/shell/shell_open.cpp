#include "shell/shell_open.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/confined_open.h"
#include "platform/default_app.h"
#include "platform/document_type.h"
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

// The desktop's opener, given `target` as its one argument; it chooses and starts the handler. The
// opener's id, or -1.
pid_t StartXdgOpen(const std::string& target) {
  const std::string xdg = FindOnPlayersPath("xdg-open");
  if (xdg.empty()) return -1;
  const pid_t pid = StartProgram(xdg, {xdg, target});
  if (pid <= 0) return -1;
  Remember(pid);
  return pid;
}

pid_t StartChild(const std::string& program, std::vector<std::string> args, bool named_by_game) {
  const pid_t pid = named_by_game ? StartGameProgram(program, args) : StartProgram(program, args);
  if (pid <= 0) return -1;
  Remember(pid);
  return pid;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A mail address's field name as a mail program reads it: percent escapes decoded, blanks around it
// dropped, lower case.
std::string MailFieldName(std::string_view field) {
  std::string name;
  for (size_t i = 0; i < field.size() && field[i] != '='; ++i) {
    if (field[i] == '%' && i + 2 < field.size() && HexValue(field[i + 1]) >= 0 && HexValue(field[i + 2]) >= 0) {
      name += static_cast<char>(HexValue(field[i + 1]) * 16 + HexValue(field[i + 2]));
      i += 2;
    } else {
      name += field[i];
    }
  }
  const size_t b = name.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  name = name.substr(b, name.find_last_not_of(" \t") + 1 - b);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// Mail programs attach the local files that an attach or attachment field names. Every part after
// the first '?', '&' or ';' counts as a field, as lenient mail programs read them.
bool NamesAnAttachment(const std::string& mailto) {
  size_t pos = mailto.find_first_of("?&;");
  while (pos != std::string::npos) {
    const size_t end = mailto.find_first_of("?&;", pos + 1);
    const std::string name =
        MailFieldName(std::string_view(mailto).substr(pos + 1, end == std::string::npos ? std::string::npos
                                                                                         : end - pos - 1));
    if (name.rfind("attach", 0) == 0) return true;
    pos = end;
  }
  return false;
}

// Other schemes can start handlers that run things; a game may open web pages and mail only, and no
// mail that carries a file of the player's.
bool AddressMayOpen(const std::string& address) {
  const std::string scheme = address.substr(0, address.find(':'));
  if (strcasecmp(scheme.c_str(), "mailto") == 0) return !NamesAnAttachment(address);
  for (const char* allowed : {"http", "https"}) {
    if (strcasecmp(scheme.c_str(), allowed) == 0) return true;
  }
  return false;
}

// What opening `engine_path` would do.
enum class Opening { kNothing, kProgram, kDocument };

// Decides how `engine_path` opens, with `real` its absolute real path. The file is opened once,
// beneath the folders the engine reads, and judged on that descriptor (a FIFO never blocks, a link
// swapped in later changes nothing): any execute bit makes it a program, which starts only as one the
// game may start (process.h); anything else is a document only when a desktop shows its type by its
// name and by its content.
Opening Classify(const char* engine_path, std::string* real) {
  std::string host;
  if (!HostPath(engine_path, &host)) return Opening::kNothing;
  const int fd = OpenRegularForRead(host);
  if (fd < 0) return Opening::kNothing;
  *real = RealPathOfDescriptor(fd);
  Opening opening = Opening::kNothing;
  struct stat st;
  if (!real->empty() && fstat(fd, &st) == 0) {
    if ((st.st_mode & 0111) != 0) {
      if (ResolveGameProgram(*real, real)) opening = Opening::kProgram;
    } else if (IsShownDocument(fd, real->substr(real->rfind('/') + 1))) {
      opening = Opening::kDocument;
    }
  }
  close(fd);
  return opening;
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
    // The page or the mail is no child of the game's to wait for.
    return StartXdgOpen(utf8) > 0 ? 0 : -1;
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
  // The handler's name only: the engine never starts it itself.
  const std::string app = FindDefaultApplication(real);
  return app.empty() ? std::string() : EngineFormOfHostPath(app);
}
