// Brings the script system up from the compiled files and places the main thread at "SYSTEM_START".
#pragma once
#include <cstdint>

// 0 on success, non-zero on failure (reported).
int StartSystemScript();

// Returns the whole script runtime of this folder to a fresh state: loaded files, tables, threads,
// scheduler and pause state (tests).
void ResetScriptRuntime();
