/*
 * Holds the installed notice backend and supplies the default one, which asks nobody: it prints
 * each request to stderr and answers at once with the default choice. Text arrives in Shift-JIS
 * and passes through OneLine before printing, while the input dialog hands its text back still in
 * Shift-JIS, cut by FitInputText. The installed table is kept as a pointer, so it must outlive the
 * calls made through it.
 */
#include "platform/notice.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/text_sjis.h"

namespace {

// One line per notice: line breaks and every other control character of the Shift-JIS text become
// spaces, so a game's text never reaches a terminal as an escape sequence.
std::string OneLine(const char* sjis) {
  std::string s = Cp932ToUtf8(sjis ? sjis : "");
  for (char& c : s) {
    // The bytes of a multi-byte UTF-8 character are all 0x80 or above, so this test hits only
    // ASCII controls.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return s;
}

void StderrNotice(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", OneLine(caption).c_str(), OneLine(text).c_str());
  std::fflush(stderr);
}

bool StderrAskYesNo(const char* caption, const char* text, bool default_yes) {
  std::fprintf(stderr, "%s: %s [%s]\n", OneLine(caption).c_str(), OneLine(text).c_str(), default_yes ? "Yes" : "No");
  std::fflush(stderr);
  return default_yes;
}

void StderrErrorDialog(const ErrorDialogRequest* r) {
  if (r->script_file) {
    std::fprintf(stderr, "%06d: %s(%d): %s\n", r->code, OneLine(r->script_file).c_str(), r->line,
                 OneLine(r->text).c_str());
  } else {
    std::fprintf(stderr, "%06d: %s\n", r->code, OneLine(r->text).c_str());
  }
  std::fflush(stderr);
}

// Rows follow the order of BoxButtons; the empty names are never printed because the answer stays
// within kButtonCount.
const char* const kButtonNames[4][3] = {
    {"OK", "", ""}, {"OK", "Cancel", ""}, {"Yes", "No", ""}, {"Yes", "No", "Cancel"}};
const int32_t kButtonCount[4] = {1, 2, 2, 3};

int32_t StderrMessageBox(const MessageBoxRequest* r) {
  const int b = static_cast<int>(r->buttons) & 3;
  // A default button the box lacks falls back to the first: kOkCancel with 3 exceeds its count of
  // 2 and answers 1, OK.
  const int32_t answer = r->default_button >= 1 && r->default_button <= kButtonCount[b] ? r->default_button : 1;
  std::fprintf(stderr, "%s: %s [%s]\n", OneLine(r->caption).c_str(), OneLine(r->text).c_str(),
               kButtonNames[b][answer - 1]);
  std::fflush(stderr);
  return answer;
}

int32_t StderrInputDialog(const InputDialogRequest* r, std::string* out) {
  // Nothing is typed: OK hands back the first text, which the limit does not cut.
  *out = FitInputText(r->initial ? r->initial : "", 0);
  std::fprintf(stderr, "%s: %s [%s]\n", OneLine(r->caption).c_str(), OneLine(r->prompt).c_str(),
               OneLine(out->c_str()).c_str());
  std::fflush(stderr);
  return 1;
}

const NoticeBackend kStderrBackend = {StderrNotice, StderrAskYesNo, StderrErrorDialog, StderrMessageBox,
                                      StderrInputDialog};
std::atomic<const NoticeBackend*> g_backend{&kStderrBackend};

}  // namespace

const NoticeBackend* GetNoticeBackend() { return g_backend.load(std::memory_order_acquire); }

void SetNoticeBackend(const NoticeBackend* backend) {
  g_backend.store(backend ? backend : &kStderrBackend, std::memory_order_release);
}

const NoticeBackend* StderrNoticeBackend() { return &kStderrBackend; }

std::string FitInputText(const std::string& sjis, int32_t max_bytes) {
  size_t limit = kInputTextMax;
  if (max_bytes > 0 && static_cast<size_t>(max_bytes) < limit) limit = static_cast<size_t>(max_bytes);
  size_t end = 0;
  while (end < sjis.size()) {
    const uint8_t c = static_cast<uint8_t>(sjis[end]);
    const size_t step = c >= 0x81 && c <= 0xFE ? 2 : 1;  // the engine's lead bytes
    // A pair that would cross the limit is left out whole, as is a lone lead byte at the end: with
    // a limit of 3, the bytes 82 A0 82 A2 stop at 2.
    if (end + step > sjis.size() || end + step > limit) break;
    end += step;
  }
  return sjis.substr(0, end);
}
