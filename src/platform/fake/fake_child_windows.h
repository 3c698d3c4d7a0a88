// Child windows for tests: records with their parent and rectangle. Every child ever made is kept.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/window_host.h"

struct FakeChildWindow {
  int32_t id = 0;
  int32_t parent = -1;
  HostChildRect rect{};
  bool exists = false;
  int32_t placements = 0;  // HostChildPlace calls
};

struct FakeChildWindows {
  std::mutex lock;
  std::vector<FakeChildWindow> children;  // id = index + 1
  uint64_t native_base = 0;               // non-zero: child id + this is its native id

  FakeChildWindow Child(int32_t id);
  // The children that exist now.
  std::vector<FakeChildWindow> Existing();
};

extern FakeChildWindows TheFakeChildWindows;

// Installs the fake with no children (and no native ids); RemoveFakeChildWindows restores the default.
void InstallFakeChildWindows();
void RemoveFakeChildWindows();
