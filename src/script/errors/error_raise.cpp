// The numbered-error raisers, the first-error-only dialog and the notice box.
#include <sys/wait.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "platform/notice.h"
#include "platform/text_sjis.h"
#include "script/errors/error_editor.h"
#include "script/errors/error_report.h"
#include "script/vm/debug_mode.h"
#include "script/vm/shell_hooks.h"
#include "script/vm/stop_flag.h"

void ResetErrorTexts();

ErrorLocationRecord ErrorLocation = {nullptr, 1};
std::atomic<uint8_t> ErrorDialogShown{0};
std::atomic<uint32_t> FatalErrorCount{0};
char ErrorDialogTitle[64] = "Kestrix Debug Info.";

namespace {

constexpr size_t kMessageSize = 1024;  // messages are limited to 1023 bytes

// The raisers may run on the frame step's thread, the GUI thread and the sound thread.
std::mutex g_raise_lock;
std::atomic<ScriptLocationProvider> g_location_provider{nullptr};

// What the dialog shows; written once, by the raiser that shows the first error.
char g_dialog_message[kMessageSize];
char g_dialog_text[kMessageSize];
char g_dialog_file[kMessageSize];
int32_t g_dialog_line = 1;

const std::string& HeaderFormat() {
  static const std::string header = Utf8ToCp932("[対象ファイル]\n%s\n\n[場所]\n%d 行目\n\n[内容]\n\n");
  return header;
}

// The dialog's editor button: the shown error's script at its line. The dialog stays open, so the
// editor is reaped by a thread of its own when it ends.
void JumpToEditor(void*) {
  const pid_t pid = StartScriptEditor(g_dialog_file, g_dialog_line);
  if (pid > 0) std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

// The headed message: the header filled with the running script's file name and line, then the
// text; ErrorLocation names that place. False without a running script (nothing written).
bool FormatScriptErrorHeader(const char* text, char* message, ScriptLocation* where) {
  ScriptLocationProvider provider = g_location_provider.load();
  if (!provider || !provider(where) || !where->file) return false;
  // The error's arguments never reach the header's conversions.
  const ErrorArg head_args[] = {MakeErrorArg(where->file), MakeErrorArg(where->line)};
  const size_t n = FormatErrorText(message, kMessageSize, HeaderFormat().c_str(), head_args, 2);
  std::strncpy(message + n, text, kMessageSize - n - 1);
  message[kMessageSize - 1] = '\0';
  ErrorLocation = {where->file, where->line};
  return true;
}

// The message without a header: the text alone.
void FormatPlainErrorHeader(const char* text, char* message) { std::memcpy(message, text, kMessageSize); }

// The first error of a run only: keeps what the dialog shows, leaves the raisers' lock and shows the
// dialog, modal on the raising thread (other threads may raise meanwhile without waiting). `where`
// is null for an error without a header.
void ShowErrorDialog(int32_t code, const char* message, const char* text, const ScriptLocation* where,
                     std::unique_lock<std::mutex>* guard) {
  if (ErrorDialogShown.exchange(1) != 0) return;
  std::memcpy(g_dialog_message, message, kMessageSize);
  std::memcpy(g_dialog_text, text, kMessageSize);
  g_dialog_file[0] = '\0';
  g_dialog_line = where ? where->line : 1;
  if (where) {
    std::strncpy(g_dialog_file, where->file, sizeof g_dialog_file - 1);
    g_dialog_file[sizeof g_dialog_file - 1] = '\0';
  }
  ErrorDialogRequest request{};
  request.code = code;
  request.title = ErrorDialogTitle;
  request.message = g_dialog_message;
  request.text = g_dialog_text;
  request.script_file = where ? g_dialog_file : nullptr;
  request.line = g_dialog_line;
  if (DebugMode != 1) {
    request.editor_button = EditorButton::kAbsent;
  } else {
    request.editor_button = where ? EditorButton::kEnabled : EditorButton::kDisabled;
  }
  if (request.editor_button == EditorButton::kEnabled) request.on_editor = JumpToEditor;
  guard->unlock();
  // A cursor hidden by keyboard play must come back for the dialog's buttons.
  ShowCursorBeforeModalBox();
  GetNoticeBackend()->error_dialog(&request);
}

}  // namespace

void SetScriptLocationProvider(ScriptLocationProvider provider) { g_location_provider.store(provider); }

int RaiseErrorArgs(int32_t code, int8_t severity, bool script_header, const ErrorArg* args, size_t nargs) {
  std::unique_lock<std::mutex> guard(g_raise_lock);
  char text[kMessageSize];
  FormatErrorText(text, sizeof text, GetErrorText(code), args, nargs);
  char message[kMessageSize];
  ErrorLocation = {nullptr, 1};
  ScriptLocation where{nullptr, 1};
  const bool headed = script_header && FormatScriptErrorHeader(text, message, &where);
  if (!headed) FormatPlainErrorHeader(text, message);
  // A severity-0 error clears a pending stop; a severity-1 error raises it.
  StopFlag.store(static_cast<uint8_t>(severity));
  if (severity != 0) FatalErrorCount.fetch_add(1);
  ShowErrorDialog(code, message, text, headed ? &where : nullptr, &guard);
  return -1;
}

void ErrorBoxArgs(const char* caption, const char* format, const ErrorArg* args, size_t nargs) {
  char text[kMessageSize];
  FormatErrorText(text, sizeof text, format, args, nargs);
  GetNoticeBackend()->notice(caption, text);
}

void ResetErrorReporting() {
  std::lock_guard<std::mutex> guard(g_raise_lock);
  ResetErrorTexts();
  ErrorLocation = {nullptr, 1};
  ErrorDialogShown.store(0);
  FatalErrorCount.store(0);
  std::strcpy(ErrorDialogTitle, "Kestrix Debug Info.");
  StopFlag.store(0);
}
