// Starting other programs: by path, without a shell, with no handles inherited.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Starts `program` with `args` (argument 0 included) in the current folder, with the engine's
// environment plus the "NAME=value" entries of `extra_env` (which replace variables of the same name).
// The child's id, or -1.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& extra_env = {});
// True once the child `pid` has ended (it is then reaped); false while it runs.
bool ProgramEnded(pid_t pid);
