// Starting other programs: by path, without a shell, with no handles inherited.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Starts `program` with `args` (argument 0 included) in the current folder. The child's id, or -1.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args);
// True once the child `pid` has ended (it is then reaped); false while it runs.
bool ProgramEnded(pid_t pid);
