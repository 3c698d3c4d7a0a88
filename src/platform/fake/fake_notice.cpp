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
  if (TheFakeNotices.press_editor && r->editor_button == EditorButton::kEnabled && r->on_editor) r->on_editor(r->ctx);
}

const NoticeBackend kFakeBackend = {FakeNotice, FakeAskYesNo, FakeErrorDialog};

}  // namespace

std::vector<RecordedNotice> FakeNotices::Take() {
  std::lock_guard<std::mutex> g(lock);
  std::vector<RecordedNotice> out;
  out.swap(seen);
  return out;
}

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
    TheFakeNotices.answer_yes = false;
    TheFakeNotices.press_editor = false;
  }
  SetNoticeBackend(&kFakeBackend);
}

void RemoveFakeNotices() { SetNoticeBackend(nullptr); }
