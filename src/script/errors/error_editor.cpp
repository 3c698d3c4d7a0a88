// The error dialog's editor jump: the arguments that open the failing script at its line in the
// author's text editor, by the editor's program name.
#include "script/errors/error_editor.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/confined_open.h"
#include "platform/default_app.h"
#include "platform/host_path.h"
#include "platform/process.h"
#include "script/data/pack_file.h"
#include "script/errors/error_report.h"

namespace {

// How an editor takes the file and the line: its arguments after argument 0, each a template in
// which "%p" stands for the script's path and "%l" for the line number. The path is always part of
// one argument, whatever it holds.
struct EditorArgForm {
  const char* program;
  const char* args[3];
};

const EditorArgForm kEditors[] = {
    {"apsaly.exe", {"/j%l", "%p"}},    {"EmEditor.exe", {"%p", "/l", "%l"}},
    {"Ginnie.exe", {"%p", "/r%l"}},    {"GinnieFE.exe", {"%p", "/r%l"}},
    {"Jcref.exe", {"%p", "/r%l"}},     {"JmEdit2.exe", {"%p/%l"}},
    {"K2Editor.exe", {"%p", "/j%l"}},  {"MIW.exe", {"%p+%l"}},
    {"oseditor2.exe", {"/j%l", "%p"}}, {"otbedit.exe", {"%p", "/r%l"}},
    {"QXW32.exe", {"-J%l", "%p"}},     {"tepa.exe", {"/j%l", "%p"}},
    {"TeraPad.exe", {"/jl=%l", "%p"}}, {"whinny.exe", {"%p/%l"}},
    {"WZEDITOR.exe", {"%p", "/j%l"}},  {"sakura.exe", {"%p", "-Y=%l"}},
    {"hidemaru.exe", {"/j%l", "%p"}},
};

// One argument from its template; the path and the line are put in, never read again.
std::string Fill(const char* form, const std::string& path, const std::string& line) {
  std::string arg;
  for (const char* f = form; *f; ++f) {
    if (f[0] == '%' && f[1] == 'p') {
      arg += path;
      ++f;
    } else if (f[0] == '%' && f[1] == 'l') {
      arg += line;
      ++f;
    } else {
      arg.push_back(*f);
    }
  }
  return arg;
}

}  // namespace

std::vector<std::string> BuildEditorArguments(const char* editor_program, const char* source_path, int32_t line) {
  const char* base = editor_program ? editor_program : "";
  for (const char* p = base; *p; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  const std::string path = source_path ? source_path : "";
  const std::string line_text = std::to_string(line);
  for (const EditorArgForm& e : kEditors) {
    if (strcasecmp(base, e.program) != 0) continue;
    std::vector<std::string> args;
    for (const char* form : e.args) {
      if (form) args.push_back(Fill(form, path, line_text));
    }
    return args;
  }
  return {path};
}

pid_t StartScriptEditor(const char* script_file, int32_t line) {
  if (script_file == nullptr || script_file[0] == '\0') return -1;
  // The engine runs in the program's folder, so the relative script path resolves there.
  std::string host;
  if (!HostPath(script_file, &host)) return -1;
  if (host[0] != '/' && !AppendedPack.program_folder.empty()) host = AppendedPack.program_folder + "/" + host;
  // Like any document a game names, the script opens only where the engine may read, and only as a
  // regular file; the editor gets the absolute real path of the file so opened, which never begins
  // with a '-'.
  const int fd = OpenRegularForRead(host);
  if (fd < 0) return -1;
  const std::string source = RealPathOfDescriptor(fd);
  close(fd);
  if (source.empty()) return -1;
  const std::string editor = FindDefaultApplication(source);
  if (editor.empty()) return -1;
  std::vector<std::string> argv{editor};
  for (std::string& a : BuildEditorArguments(editor.c_str(), source.c_str(), line)) argv.push_back(std::move(a));
  return StartProgram(editor, argv);
}
