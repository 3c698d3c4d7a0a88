// Settable host facts for tests.
#pragma once
#include <string>
#include <vector>

#include "platform/host_facts.h"

struct FakeHostFacts {
  HostDateTime local_time{2024, 3, 0, 10, 12, 34, 56, 789};  // a Sunday
  HostMemoryStatus memory{42, 8ull << 30, 3ull << 30};
  std::string app_data_folder = "/home/player/.local/share";
  std::string documents_folder = "/home/player/Documents";
  HostDesktop desktop{1920, 1080, 32, 60};
  std::vector<std::string> arguments{"/games/demo/kestrix"};
};

extern FakeHostFacts TheFakeHostFacts;

// Installs the fake with its defaults; RemoveFakeHostFacts restores the real machine.
void InstallFakeHostFacts();
void RemoveFakeHostFacts();
