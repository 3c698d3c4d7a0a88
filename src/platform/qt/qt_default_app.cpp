// The desktop's default application for a file: the file's MIME type (Qt's MIME database), then the
// freedesktop.org lists (mimeapps.list, then the desktop files' own MIME types).
#include "platform/default_app.h"

#include <unistd.h>

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <QStringList>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// An unset variable and an empty one look alike to the callers, which then take the default
// folders.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Empty parts are dropped, so "a.desktop;;b.desktop;" gives two entries and a trailing separator
// adds none.
std::vector<std::string> SplitList(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator)) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The value of `key` in section `section` of a desktop-style file; empty when missing.
std::string ReadKey(const std::string& file, const std::string& section, const std::string& key) {
  // A file that cannot be opened makes the first getline fail, so it reads as one without the key.
  // Callers can therefore pass every candidate list without testing that it exists.
  std::ifstream in(file);
  std::string line, current;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
      continue;
    }
    if (current != section) continue;
    const size_t eq = line.find('=');
    // The first match wins, and only the first '=' splits the line, so "Exec=env A=b prog" gives
    // "env A=b prog". The key must match whole: "Exec[ja]" is not "Exec".
    if (eq != std::string::npos && Trim(line.substr(0, eq)) == key) return Trim(line.substr(eq + 1));
  }
  return "";
}

// The order within each vector is the order of search, so the position of an entry decides which
// file wins.
struct XdgDirs {
  std::vector<std::string> config;        // most important first
  std::vector<std::string> applications;  // the data folders' "applications", most important first
  std::vector<std::string> desktops;      // current desktop names, lower case
};

XdgDirs ReadXdgDirs() {
  XdgDirs d;
  const std::string home = Env("HOME");
  std::string config_home = Env("XDG_CONFIG_HOME");
  // Without HOME there is no per-user folder to derive, and the search starts with the system
  // folders.
  if (config_home.empty() && !home.empty()) config_home = home + "/.config";
  if (!config_home.empty()) d.config.push_back(config_home);
  std::string config_dirs = Env("XDG_CONFIG_DIRS");
  for (const std::string& c : SplitList(config_dirs.empty() ? "/etc/xdg" : config_dirs, ':')) d.config.push_back(c);
  std::string data_home = Env("XDG_DATA_HOME");
  if (data_home.empty() && !home.empty()) data_home = home + "/.local/share";
  if (!data_home.empty()) d.applications.push_back(data_home + "/applications");
  std::string data_dirs = Env("XDG_DATA_DIRS");
  for (const std::string& p : SplitList(data_dirs.empty() ? "/usr/local/share:/usr/share" : data_dirs, ':')) {
    d.applications.push_back(p + "/applications");
  }
  for (std::string name : SplitList(Env("XDG_CURRENT_DESKTOP"), ':')) {
    // The lists' file names carry the desktop name in lower case: "ubuntu:GNOME" leads to
    // ubuntu-mimeapps.list and gnome-mimeapps.list, in that order.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    d.desktops.push_back(name);
  }
  return d;
}

// The association lists in the order the freedesktop.org rules consult them.
std::vector<std::string> MimeAppsLists(const XdgDirs& d) {
  std::vector<std::string> files;
  auto add_folder = [&](const std::string& folder) {
    // Within one folder the desktop's own lists come before the general one, but a more important
    // folder goes first as a whole: with desktop "gnome", ~/.config/mimeapps.list still precedes
    // /etc/xdg/gnome-mimeapps.list.
    for (const std::string& desktop : d.desktops) files.push_back(folder + "/" + desktop + "-mimeapps.list");
    files.push_back(folder + "/mimeapps.list");
  };
  for (const std::string& c : d.config) add_folder(c);
  for (const std::string& a : d.applications) add_folder(a);
  // The older defaults.list files come after every mimeapps.list, so they matter only when none of
  // those names a usable program.
  for (const std::string& a : d.applications) files.push_back(a + "/defaults.list");
  return files;
}

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// The first word of a desktop file's Exec line, quotes removed.
std::string ExecProgram(const std::string& exec) {
  // Arguments and field codes after the first word are dropped: "/opt/my app/run" in quotes
  // followed by %f gives /opt/my app/run, while gedit %U gives gedit.
  std::string program;
  size_t i = 0;
  if (!exec.empty() && exec[0] == '"') {
    for (i = 1; i < exec.size() && exec[i] != '"'; ++i) {
      // Inside quotes a backslash makes the next character literal, so an escaped quote joins the
      // name instead of ending the loop.
      if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
      program += exec[i];
    }
  } else {
    while (i < exec.size() && !std::isspace(static_cast<unsigned char>(exec[i]))) program += exec[i++];
  }
  return program;
}

std::string FindOnPath(const std::string& program) {
  if (program.empty()) return "";
  // A name with a slash is taken as a path and never looked up in PATH.
  if (program.find('/') != std::string::npos) return Executable(program) ? program : "";
  for (const std::string& dir : SplitList(Env("PATH"), ':')) {
    const std::string candidate = dir + "/" + program;
    if (Executable(candidate)) return candidate;
  }
  return "";
}

// The program of desktop file `id`, or empty when there is no usable one.
std::string DesktopProgram(const XdgDirs& d, const std::string& id) {
  // The first folder with a readable file for the id decides, even when the outcome is empty. A
  // user's copy with Hidden=true thus switches off the system's entry, and a copy whose program is
  // missing does not fall back to a later folder.
  for (const std::string& folder : d.applications) {
    const std::string file = folder + "/" + id;
    if (access(file.c_str(), R_OK) != 0) continue;
    if (ReadKey(file, "Desktop Entry", "Hidden") == "true") return "";
    return FindOnPath(ExecProgram(ReadKey(file, "Desktop Entry", "Exec")));
  }
  return "";
}

// The ids are in order of preference; one that is not installed or has no executable program is
// passed over for the next.
std::string FirstProgram(const XdgDirs& d, const std::string& ids) {
  for (const std::string& id : SplitList(ids, ';')) {
    std::string program = DesktopProgram(d, Trim(id));
    if (!program.empty()) return program;
  }
  return "";
}

std::string QtFindDefaultApplication(void*, const std::string& path) {
  const QMimeDatabase db;
  const QMimeType type = db.mimeTypeForFile(QString::fromStdString(path));
  if (!type.isValid()) return "";
  // The names run from specific to general, so a C source file is tried as text/x-csrc first and
  // can still end up with the editor set for text/plain.
  QStringList names{type.name()};
  names += type.aliases();
  names += type.allAncestors();
  const XdgDirs dirs = ReadXdgDirs();
  const std::vector<std::string> lists = MimeAppsLists(dirs);
  // Each name passes through all three sources before the next name is tried. An application that
  // merely lists the exact type therefore beats the default set for a more general one; swapping
  // the loops would reverse that.
  for (const QString& name : names) {
    const std::string mime = name.toStdString();
    for (const std::string& list : lists) {
      std::string program = FirstProgram(dirs, ReadKey(list, "Default Applications", mime));
      if (!program.empty()) return program;
    }
    // No default set: any application that says it opens the type.
    for (const std::string& list : lists) {
      std::string program = FirstProgram(dirs, ReadKey(list, "Added Associations", mime));
      if (!program.empty()) return program;
    }
    for (const std::string& folder : dirs.applications) {
      // mimeinfo.cache is the ready-made index from MIME type to desktop file ids, which saves
      // opening every desktop file in the folder.
      std::string program = FirstProgram(dirs, ReadKey(folder + "/mimeinfo.cache", "MIME Cache", mime));
      if (!program.empty()) return program;
    }
  }
  return "";
}

const DefaultAppBackend kQtDefaultApp = {QtFindDefaultApplication, nullptr};

}  // namespace

const DefaultAppBackend* GuiDefaultAppBackend() { return &kQtDefaultApp; }
