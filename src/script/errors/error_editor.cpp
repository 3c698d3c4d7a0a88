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

// How an editor takes the file (P) and the line (L). `line_first` orders the two arguments;
// `quote` wraps the path in double quotes.
struct EditorArgForm {
  const char* program;
  const char* before;   // text before the first argument
  const char* between;  // text between the two arguments
  const char* after;    // text after the second argument
  bool line_first;
  bool quote;
};

const EditorArgForm kEditors[] = {
    {"apsaly.exe", " /j", " ", "", true, false},    {"EmEditor.exe", " ", " /l ", "", false, true},
    {"Ginnie.exe", " ", " /r", "", false, true},    {"GinnieFE.exe", " ", " /r", "", false, true},
    {"Jcref.exe", " ", " /r", "", false, true},     {"JmEdit2.exe", " ", "/", "", false, true},
    {"K2Editor.exe", " ", " /j", "", false, false}, {"MIW.exe", " \"", "+", "\"", false, false},
    {"oseditor2.exe", " /j", " ", "", true, false}, {"otbedit.exe", " ", " /r", "", false, false},
    {"QXW32.exe", " -J", " ", "", true, true},      {"tepa.exe", " /j", " ", "", true, true},
    {"TeraPad.exe", " /jl=", " ", "", true, false}, {"whinny.exe", " \"", "/", "\"", false, false},
    {"WZEDITOR.exe", " ", " /j", "", false, false}, {"sakura.exe", " ", " -Y=", "", false, true},
    {"hidemaru.exe", " /j", " ", "", true, true},
};

}  // namespace

std::string BuildEditorArguments(const char* editor_program, const char* source_path, int32_t line) {
  const char* base = editor_program ? editor_program : "";
  for (const char* p = base; *p; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  std::string path = source_path ? source_path : "";
  std::string line_text = std::to_string(line);
  for (const EditorArgForm& e : kEditors) {
    if (strcasecmp(base, e.program) != 0) continue;
    std::string quoted = e.quote ? "\"" + path + "\"" : path;
    const std::string& first = e.line_first ? line_text : quoted;
    const std::string& second = e.line_first ? quoted : line_text;
    return std::string(e.before) + first + e.between + second + e.after;
  }
  return " " + path;
}

pid_t StartScriptEditor(const char* script_file, int32_t line) {
  if (script_file == nullptr || script_file[0] == '\0') return -1;
  // The engine runs in the program's folder, so the relative script path resolves there.
  std::string host;
  if (!HostPath(script_file, &host)) return -1;
  if (host[0] != '/' && !AppendedPack.program_folder.empty()) host = AppendedPack.program_folder + "/" + host;
  // Like any document a game names, the script opens only where the engine may read, and only as a
  // regular file; the editor gets the real path of the file so opened.
  const int fd = OpenRegularForRead(host);
  if (fd < 0) return -1;
  const std::string source = RealPathOfDescriptor(fd);
  close(fd);
  if (source.empty()) return -1;
  const std::string editor = FindDefaultApplication(source);
  if (editor.empty()) return -1;
  std::vector<std::string> argv{editor};
  for (std::string& a : SplitArgumentText(BuildEditorArguments(editor.c_str(), source.c_str(), line))) {
    argv.push_back(std::move(a));
  }
  return StartProgram(editor, argv);
}
