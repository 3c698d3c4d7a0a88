/*
 * A request appends its path to a shared list under the lock and returns the configured program,
 * whatever the path. Tests set the program after installing, because installing clears it.
 */
#include "platform/fake/fake_default_app.h"

#include "platform/default_app.h"

FakeDefaultApps TheFakeDefaultApps;

std::vector<std::string> FakeDefaultApps::Take() {
  std::vector<std::string> out;
  std::lock_guard<std::mutex> g(lock);
  // Copies nothing and empties the list in the same locked step, so a second Take returns just the
  // paths asked since.
  out.swap(asked);
  return out;
}

namespace {

std::string Find(void* ctx, const std::string& path) {
  FakeDefaultApps& d = *static_cast<FakeDefaultApps*>(ctx);
  std::lock_guard<std::mutex> g(d.lock);
  d.asked.push_back(path);
  return d.program;
}

const DefaultAppBackend kFakeDefaultApps = {Find, &TheFakeDefaultApps};

}  // namespace

void InstallFakeDefaultApps() {
  {
    std::lock_guard<std::mutex> g(TheFakeDefaultApps.lock);
    TheFakeDefaultApps.program.clear();
    TheFakeDefaultApps.asked.clear();
  }
  SetDefaultAppBackend(&kFakeDefaultApps);
}

void RemoveFakeDefaultApps() { SetDefaultAppBackend(nullptr); }
