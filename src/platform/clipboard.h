// The desktop's clipboard text. The engine hands Shift-JIS text in and gets Shift-JIS text back; the
// backend converts at the boundary (characters without a code page 932 form become '?').
//
// Without a window system the clipboard lives inside the process, so a headless run still reads back
// what it put there. The windowed backend uses the desktop's clipboard on the GUI thread.
#pragma once
#include <string>
#include <string_view>

struct ClipboardBackend {
  // Replaces the clipboard's content with the UTF-8 text. false when the clipboard cannot be used.
  bool (*set_text)(void* ctx, const std::string& utf8);
  // The clipboard's text as UTF-8; false when it holds no text.
  bool (*get_text)(void* ctx, std::string* utf8);
  void* ctx;
};

bool ClipboardSetText(std::string_view sjis);
// The clipboard's text converted to Shift-JIS; false when there is none.
bool ClipboardGetText(std::string* sjis);

// Installs `backend` (null restores the in-process clipboard).
void SetClipboardBackend(const ClipboardBackend* backend);
// Empties the in-process clipboard (tests).
void ResetProcessClipboard();
