/*
 * Looks up a file's default program through a replaceable backend, and separately splits argument
 * texts. The default backend finds nothing, so a lookup always has a backend to call.
 */
#include "platform/default_app.h"

#include <atomic>

namespace {

std::string NoApplication(void*, const std::string&) { return ""; }

const DefaultAppBackend kNoDesktop = {NoApplication, nullptr};
std::atomic<const DefaultAppBackend*> g_backend{&kNoDesktop};

}  // namespace

void SetDefaultAppBackend(const DefaultAppBackend* backend) {
  g_backend.store(backend ? backend : &kNoDesktop, std::memory_order_release);
}

std::string FindDefaultApplication(const std::string& path) {
  const DefaultAppBackend* b = g_backend.load(std::memory_order_acquire);
  return b->find(b->ctx, path);
}

std::vector<std::string> SplitArgumentText(std::string_view text) {
  std::vector<std::string> args;
  std::string current;
  // `have` records that an argument has begun, even an empty one: a "b c" "" gives a, then b c,
  // then an empty argument.
  bool in_quotes = false, have = false;
  for (char c : text) {
    if (c == '"') {
      in_quotes = !in_quotes;
      have = true;
    } else if (!in_quotes && (c == ' ' || c == '\t')) {
      if (have) args.push_back(current);
      current.clear();
      have = false;
    } else {
      current += c;
      have = true;
    }
  }
  // An unclosed quote runs to the end of the text.
  if (have) args.push_back(current);
  return args;
}
