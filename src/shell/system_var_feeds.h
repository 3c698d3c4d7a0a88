// What the shell gives the system variables: each window's cursor, the key table, the sound switch,
// the desktop and the engine's folders, installed into the system-variable sources.
#pragma once

// Installs the shell's accessors (with the window records, and in tests).
void InstallShellSystemVarSources();
