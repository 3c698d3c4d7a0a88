// What the subsystems below the shell ask the shell to do: show the cursor before a modal box, and
// restart the frame-pacing period after a load. The shell installs its functions at start-up; without
// them (a lower subsystem tested alone) the requests do nothing.
#pragma once

struct ShellHookTable {
  // Shows a cursor that keyboard play hid, now: a modal box's buttons need it.
  void (*show_cursor)();
  // Restarts the frame-pacing period at the current time, so that time spent loading an image or
  // save data never counts as lateness.
  void (*reset_pacing_base)();
};

void ShowCursorBeforeModalBox();
void ResetPacingAfterLoad();

// Installs `table` (null: no shell, the requests do nothing).
void SetShellHooks(const ShellHookTable* table);
