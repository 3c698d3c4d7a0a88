// The shell's side of the hooks that lower subsystems and the full-screen switches call: the cursor and
// frame-pacing requests, the menu bar in full screen.
#pragma once

// Installs the shell's hook functions (start-up, and tests that check what the hooks do).
void InstallShellHooks();
