// The shell's side of the hooks that lower subsystems call: the cursor and frame-pacing requests.
#pragma once

// Installs the shell's hook functions (start-up, and tests that check what the hooks do).
void InstallShellHooks();
