// Notice boxes and the error dialog. All texts handed in are Shift-JIS; the backend converts them.
//
// Without a display the default backend answers every box with its default button (an input dialog
// with OK and its first text) and writes one line per notice to stderr. The windowed shell installs
// its own backend; tests install a recording fake.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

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

enum class BoxButtons : uint8_t { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class BoxIcon : uint8_t { kNone, kInformation, kQuestion, kWarning, kError };

struct MessageBoxRequest {
  const char* caption;
  const char* text;
  BoxButtons buttons;
  BoxIcon icon;
  uint8_t default_button;  // 1..3, counted in the order the buttons are named
};

struct InputDialogRequest {
  const char* caption;
  const char* prompt;
  const char* initial;  // the field's first text, shown whole however long the limit
  int32_t max_bytes;    // most Shift-JIS bytes the player can type the text up to; 0 for no limit
};

struct NoticeBackend {
  // System-modal box with OK only.
  void (*notice)(const char* caption, const char* text);
  // Yes/No box; returns true for Yes. `default_yes` is the default button.
  bool (*ask_yes_no)(const char* caption, const char* text, bool default_yes);
  // Modal error dialog (IDD_KXE); returns when the dialog is closed.
  void (*error_dialog)(const ErrorDialogRequest* request);
  // Modal box owned by the main window. The button pressed, 1..3 in the order the buttons are named
  // (OK, Cancel; Yes, No, Cancel), or 0 when the box gave no answer.
  int32_t (*message_box)(const MessageBoxRequest* request);
  // Modal one-line input with only an OK button. 1 with the text (Shift-JIS, at most kInputTextMax
  // bytes) in `out`; -1 when the dialog cannot be opened.
  int32_t (*input_dialog)(const InputDialogRequest* request, std::string* out);
};

const NoticeBackend* GetNoticeBackend();
// Installs a backend (null restores the stderr backend).
void SetNoticeBackend(const NoticeBackend* backend);
// The stderr backend, for reuse by other backends when they cannot show a window.
const NoticeBackend* StderrNoticeBackend();

// Longest text an input dialog hands back.
constexpr size_t kInputTextMax = 4095;
// The longest start of `sjis` that fits `max_bytes` (0: no limit) and kInputTextMax without cutting
// a two-byte character.
std::string FitInputText(const std::string& sjis, int32_t max_bytes);
