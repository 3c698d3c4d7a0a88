// A desktop for tests: answers every default-application request with one program and records the
// files it was asked about.
#pragma once
#include <mutex>
#include <string>
#include <vector>

struct FakeDefaultApps {
  std::mutex lock;
  std::string program;             // the answer; empty: no application
  std::vector<std::string> asked;  // the paths, in order

  std::vector<std::string> Take();
};

extern FakeDefaultApps TheFakeDefaultApps;

// Installs the fake with no application; RemoveFakeDefaultApps restores the default.
void InstallFakeDefaultApps();
void RemoveFakeDefaultApps();
