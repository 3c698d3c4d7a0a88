// The error dialog's editor jump: opens the failing script in the author's text editor at its line.
#pragma once
#include <sys/types.h>

#include <cstdint>

// Starts the program that the desktop opens the script source `script_file` (an engine path
// relative to the program's folder) with, passing the arguments of BuildEditorArguments for
// `line`. The child's id (the caller reaps it), or -1 when no file is named, no program is
// registered for the file or it cannot be started.
pid_t StartScriptEditor(const char* script_file, int32_t line);
