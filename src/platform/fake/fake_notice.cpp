/*
 * Records each notice, question and dialog in one list and answers at once from settings the test
 * made beforehand. Null strings are stored as empty ones. One lock guards the list, and the editor
 * callback of the error dialog runs after it is released.
 */
#include "platform/fake/fake_notice.h"

#include "platform/notice.h"

FakeNotices TheFakeNotices;

namespace {

void FakeNotice(const char* caption, const char* text) {
  std::lock_guard<std::mutex> g(TheFakeNotices.lock);
  TheFakeNotices.seen.push_back({RecordedNotice::kNotice, caption ? caption : "", text ? text : "", 0, "", "", 0, 0});
}

bool FakeAskYesNo(const char* caption, const char* text, bool) {
  std::lock_guard<std::mutex> g(TheFakeNotices.lock);
  TheFakeNotices.seen.push_back({RecordedNotice::kYesNo, caption ? caption : "", text ? text : "", 0, "", "", 0, 0});
  return TheFakeNotices.answer_yes;
}

void FakeErrorDialog(const ErrorDialogRequest* r) {
  {
    std::lock_guard<std::mutex> g(TheFakeNotices.lock);
    TheFakeNotices.seen.push_back({RecordedNotice::kErrorDialog, r->title ? r->title : "", r->message ? r->message : "",
                                   r->code, r->text ? r->text : "", r->script_file ? r->script_file : "", r->line,
                                   static_cast<uint8_t>(r->editor_button)});
  }
  // The callback may raise another notice, which would lock the same mutex again, so it runs
  // outside the guard.
  if (TheFakeNotices.press_editor && r->editor_button == EditorButton::kEnabled && r->on_editor) r->on_editor(r->ctx);
}

int32_t FakeMessageBox(const MessageBoxRequest* r) {
  std::lock_guard<std::mutex> g(TheFakeNotices.lock);
  RecordedNotice n{RecordedNotice::kMessageBox, r->caption ? r->caption : "", r->text ? r->text : "", 0, "", "", 0, 0};
  n.buttons = static_cast<uint8_t>(r->buttons);
  n.icon = static_cast<uint8_t>(r->icon);
  n.default_button = r->default_button;
  TheFakeNotices.seen.push_back(n);
  if (TheFakeNotices.box_answer != 0) return TheFakeNotices.box_answer;
  // A default button of 2 answers 2; 0 or 4 lies outside 1 to 3 and answers 1.
  return r->default_button >= 1 && r->default_button <= 3 ? r->default_button : 1;
}

// Returns -1 if the dialog cannot open, leaving `out` untouched, and otherwise 1; a cancel is not
// simulated. Typed text is fitted to the request's byte limit, the first text with a limit of 0.
int32_t FakeInputDialog(const InputDialogRequest* r, std::string* out) {
  std::lock_guard<std::mutex> g(TheFakeNotices.lock);
  const std::string initial = r->initial ? r->initial : "";
  TheFakeNotices.seen.push_back({RecordedNotice::kInputDialog, r->caption ? r->caption : "", r->prompt ? r->prompt : "",
                                 0, initial, "", r->max_bytes, 0});
  if (TheFakeNotices.input_fails) return -1;
  *out = TheFakeNotices.input_typed ? FitInputText(TheFakeNotices.input_text, r->max_bytes) : FitInputText(initial, 0);
  return 1;
}

const NoticeBackend kFakeBackend = {FakeNotice, FakeAskYesNo, FakeErrorDialog, FakeMessageBox, FakeInputDialog};

}  // namespace

std::vector<RecordedNotice> FakeNotices::Take() {
  std::lock_guard<std::mutex> g(lock);
  // The swap empties `seen` without copying records, so the next Take returns only later notices.
  std::vector<RecordedNotice> out;
  out.swap(seen);
  return out;
}

// Leaves the records in place, unlike Take, so it can be asked repeatedly.
std::vector<int32_t> FakeNotices::ErrorCodes() {
  std::lock_guard<std::mutex> g(lock);
  std::vector<int32_t> out;
  for (const RecordedNotice& n : seen) {
    if (n.kind == RecordedNotice::kErrorDialog) out.push_back(n.code);
  }
  return out;
}

void InstallFakeNotices() {
  {
    std::lock_guard<std::mutex> g(TheFakeNotices.lock);
    TheFakeNotices.seen.clear();
    // The answers go back to their defaults too, so a test has to set them after installing.
    TheFakeNotices.answer_yes = false;
    TheFakeNotices.press_editor = false;
    TheFakeNotices.box_answer = 0;
    TheFakeNotices.input_fails = false;
    TheFakeNotices.input_typed = false;
    TheFakeNotices.input_text.clear();
  }
  SetNoticeBackend(&kFakeBackend);
}

void RemoveFakeNotices() { SetNoticeBackend(nullptr); }
