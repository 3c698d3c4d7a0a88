// Settable monitors for tests.
#pragma once
#include <mutex>
#include <vector>

#include "platform/display.h"

struct FakeDisplay {
  std::mutex lock;  // held by the backend; tests change the fields while no engine thread asks
  std::vector<DisplayRect> monitors{{0, 0, 1920, 1080}};  // the primary one first
  bool work_area_known = true;
  DisplayRect work_area{0, 0, 1920, 1040};  // less a panel at the bottom
};

extern FakeDisplay TheFakeDisplay;

// Installs the fake with one 1920x1080 monitor; RemoveFakeDisplay restores the default (no monitors).
void InstallFakeDisplay();
void RemoveFakeDisplay();
