// The process entry: single instance, paths, appended data, start-up, main loop, shutdown and the
// restart a script may ask for.
#pragma once
#include <string>

// Runs the engine; returns the process's exit code: 0 after a normal end (and when another instance
// already runs, or a start-up switch did its work), 1 when start-up failed or a numbered error of
// severity 1 ended the run. When no instance lock can be had the game runs without that check, after
// kUnguardedRunLine on stderr.
int KestrixMain(int argc, char** argv);

extern const char kUnguardedRunLine[];

// The lock names of a program whose instance name is `instance_name`: the guard held only while the
// instance check runs, and the instance lock held for the whole run.
std::string GuardLockName(const std::string& instance_name);
std::string InstanceLockName(const std::string& instance_name);

// Flush-to-zero and denormals-are-zero where the processor supports them (threads started later
// inherit the mode).
void SetFloatingPointMode();
