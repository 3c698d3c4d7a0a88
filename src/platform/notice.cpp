#include "platform/notice.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/text_sjis.h"

namespace {

// One line per notice: line breaks of the Shift-JIS text become spaces.
std::string OneLine(const char* sjis) {
  std::string s = Cp932ToUtf8(sjis ? sjis : "");
  for (char& c : s) {
    if (c == '\n' || c == '\r') c = ' ';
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

const NoticeBackend kStderrBackend = {StderrNotice, StderrAskYesNo, StderrErrorDialog};
std::atomic<const NoticeBackend*> g_backend{&kStderrBackend};

}  // namespace

const NoticeBackend* GetNoticeBackend() { return g_backend.load(std::memory_order_acquire); }

void SetNoticeBackend(const NoticeBackend* backend) {
  g_backend.store(backend ? backend : &kStderrBackend, std::memory_order_release);
}

const NoticeBackend* StderrNoticeBackend() { return &kStderrBackend; }
