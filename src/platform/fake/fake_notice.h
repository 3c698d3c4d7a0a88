// A notice backend that records what would have been shown, for tests. Boxes answer with a
// configurable button; nothing is written to stderr.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct RecordedNotice {
  enum Kind { kNotice, kYesNo, kErrorDialog, kMessageBox, kInputDialog } kind;
  std::string caption;  // title for the error dialog
  std::string text;     // Shift-JIS as handed in (the finished message for the error dialog)
  int32_t code;         // error dialog only
  std::string body;     // error dialog only: the text without its header
  std::string script_file;
  int32_t line;
  uint8_t editor_button;  // EditorButton as a number
  // Message box: buttons, icon and default button as numbers; input dialog: the prompt in `text`, the
  // first text in `body` and the byte limit in `line`.
  uint8_t buttons = 0, icon = 0, default_button = 0;
};

struct FakeNotices {
  std::mutex lock;
  std::vector<RecordedNotice> seen;
  bool answer_yes = false;    // what Yes/No boxes answer
  bool press_editor = false;  // the error dialog presses the editor button once before closing
  int32_t box_answer = 0;     // message boxes: the button pressed (1..3); 0 answers the default button
  bool input_fails = false;   // the input dialog cannot be opened
  bool input_typed = false;   // the player typed `input_text` (else OK with the first text)
  std::string input_text;     // Shift-JIS; cut to the dialog's limit as the field would

  std::vector<RecordedNotice> Take();
  std::vector<int32_t> ErrorCodes();
};

extern FakeNotices TheFakeNotices;

// Installs the recording backend and clears what was recorded; RemoveFakeNotices restores stderr.
void InstallFakeNotices();
void RemoveFakeNotices();
