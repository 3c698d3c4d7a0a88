// Notice boxes and the error dialog. All texts handed in are Shift-JIS; the backend converts them.
//
// Without a display the default backend answers every box with its default button and writes one line
// per notice to stderr. The windowed shell installs its own backend; tests install a recording fake.
#pragma once
#include <cstdint>

enum class EditorButton : uint8_t { kEnabled, kDisabled, kAbsent };

struct ErrorDialogRequest {
  int32_t code;
  const char* title;        // dialog title
  const char* message;      // the finished message (header and text)
  const char* text;         // the text without the header
  const char* script_file;  // null when the error had no script location
  int32_t line;
  EditorButton editor_button;
  // Called when the editor button is pressed; the dialog stays open.
  void (*on_editor)(void* ctx);
  void* ctx;
};

struct NoticeBackend {
  // System-modal box with OK only.
  void (*notice)(const char* caption, const char* text);
  // Yes/No box; returns true for Yes. `default_yes` is the default button.
  bool (*ask_yes_no)(const char* caption, const char* text, bool default_yes);
  // Modal error dialog (IDD_KXE); returns when the dialog is closed.
  void (*error_dialog)(const ErrorDialogRequest* request);
};

const NoticeBackend* GetNoticeBackend();
// Installs a backend (null restores the stderr backend).
void SetNoticeBackend(const NoticeBackend* backend);
// The stderr backend, for reuse by other backends when they cannot show a window.
const NoticeBackend* StderrNoticeBackend();
