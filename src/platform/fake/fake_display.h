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
  // The modes every monitor can take (depth 32, the fake desktop's). Empty: only the current size.
  std::vector<DisplayMode> modes;
  bool refuse_changes = false;  // DisplaySetMode answers refused
  // Each applied change: the monitor's index and the mode. A change resizes the monitor, as a real
  // one does; DisplayRestoreModes puts the first size back and counts.
  struct Change {
    int32_t monitor;
    DisplayMode mode;
  };
  std::vector<Change> changes;
  std::vector<DisplayRect> before_changes;  // the monitors before the first change; empty when none
  int32_t restores = 0;
  // Restores from a fatal signal's handler; each also writes a line to crash_note_fd when that is
  // set, so that a test can see it from outside the dying process.
  int32_t crash_restores = 0;
  int crash_note_fd = -1;
  int32_t placement_saves = 0, placement_restores = 0;
};

extern FakeDisplay TheFakeDisplay;

// Installs the fake with one 1920x1080 monitor and no mode list (modes, placements); RemoveFakeDisplay
// restores the defaults (no monitors, no mode changes).
void InstallFakeDisplay();
void RemoveFakeDisplay();
