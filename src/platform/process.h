// Starting other programs: the one gate every process the engine starts goes through.
//
// A start is posix_spawn of an argument vector by absolute path: never a shell, never a name looked
// up in the current folder or on PATH by the spawn. The child gets descriptors 0 to 2 only, default
// signal handling, and the environment the engine was started with (not what the engine set for
// itself since, such as its settings for Qt), plus the entries the caller adds.
//
// What runs is chosen by the player or the engine: a program that a game names starts only as a
// regular executable file inside a start root (host_path.h: SetStartRoots), never the engine itself;
// the engine's helpers are the files beside its real executable; the desktop's opener is found on the
// player's PATH.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Keeps a copy of the process's environment as the one children get. Called first thing in main,
// before anything sets a variable for the engine itself. Until it is called (tests), children get the
// environment as it is at each start.
void CaptureStartEnvironment();
// Drops the copy: children get the environment as it is again (tests).
void ForgetStartEnvironment();

// Starts `program`, an absolute path, with `args` (argument 0 included) in the current folder, with
// the start environment plus the "NAME=value" entries of `extra_env` (which replace variables of the
// same name). The child's id, or -1 with nothing started (a relative program, a failed spawn).
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& extra_env = {});

// A program that a game names: the absolute real path of `host_path` when it is a regular file with
// an execute bit whose real path lies inside a start root (a link inside leading to such a file
// counts; one leading out does not), and which is not the engine's own executable (by device and
// inode, so no copy by a hard link either). False (and `real` untouched) otherwise.
bool ResolveGameProgram(const std::string& host_path, std::string* real);
// ResolveGameProgram, then StartProgram of the real path. -1 with nothing started when refused.
pid_t StartGameProgram(const std::string& host_path, const std::vector<std::string>& args,
                       const std::vector<std::string>& extra_env = {});

// The engine's own helper `name`: the absolute real path of the file `name` beside the engine's real
// executable (/proc/self/exe), when it is a regular file with an execute bit; empty otherwise.
std::string EngineHelperPath(const char* name);

// The desktop program `name` (xdg-open) in the first absolute folder of the player's PATH that holds
// it as a regular executable file; empty and relative PATH entries (which would name the current
// folder, the game's) are skipped. Empty when none holds it.
std::string FindOnPlayersPath(const char* name);

// True once the child `pid` has ended (it is then reaped); false while it runs.
bool ProgramEnded(pid_t pid);
