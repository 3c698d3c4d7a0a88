/*
 * Holds the clipboard text in one global that the backend functions and the tests share under its
 * lock. Installing empties it before the backend goes live.
 */
#include "platform/fake/fake_clipboard.h"

#include "platform/clipboard.h"

FakeClipboard TheFakeClipboard;

namespace {

bool FakeSet(void*, const std::string& utf8) {
  std::lock_guard<std::mutex> g(TheFakeClipboard.lock);
  TheFakeClipboard.utf8 = utf8;
  TheFakeClipboard.has_text = true;
  ++TheFakeClipboard.sets;
  return true;
}

bool FakeGet(void*, std::string* utf8) {
  std::lock_guard<std::mutex> g(TheFakeClipboard.lock);
  // The flag, not the length, decides: an empty string that was set still counts as text. On false
  // the caller's string is untouched.
  if (!TheFakeClipboard.has_text) return false;
  *utf8 = TheFakeClipboard.utf8;
  return true;
}

const ClipboardBackend kFakeClipboard = {FakeSet, FakeGet, nullptr};

}  // namespace

void InstallFakeClipboard() {
  {
    std::lock_guard<std::mutex> g(TheFakeClipboard.lock);
    TheFakeClipboard.has_text = false;
    TheFakeClipboard.utf8.clear();
    TheFakeClipboard.sets = 0;
  }
  SetClipboardBackend(&kFakeClipboard);
}

void RemoveFakeClipboard() { SetClipboardBackend(nullptr); }
