// A Flash player for tests: controls that report a frame count, play, and answer root variables from
// a table.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/flash.h"

struct FakeFlashControl {
  uint32_t id = 0;
  int32_t child = 0;
  std::string path;
  bool released = false;
};

struct FakeFlash {
  std::mutex lock;
  int32_t total_frames = 120;
  int32_t current_frame = 7;
  bool playing = true;
  std::map<std::string, std::string> variables;  // root variables by name
  std::vector<FakeFlashControl> controls;        // id = index + 1

  std::vector<FakeFlashControl> Controls();
};

extern FakeFlash TheFakeFlash;

// Installs the fake with no controls; RemoveFakeFlash restores the default (no player).
void InstallFakeFlash();
void RemoveFakeFlash();
