// Opening a file, a program or an address the way the desktop does, for the file command.
//
// A game may come from anyone, so what it may open is narrow: an address (scheme:...) goes to
// xdg-open for http, https and mailto only; an executable regular file is started without a shell,
// with the parameter text split into arguments, only as a program the game may start (process.h:
// inside the game folder, never the engine itself); any other file goes to the desktop's default
// application for its type (xdg-open when there is none) only when it lies where the engine may read.
// Everything else fails as a shell start that fails, with nothing started.
#pragma once
#include <sys/types.h>

#include <string>

// Starts what opens `engine_path` (Shift-JIS) with the parameter text `params`. The started child's
// id when the engine can wait for it (a program or a default application), 0 when it went to
// xdg-open, -1 when nothing could be started. Children are reaped by ReapOpenedPrograms.
pid_t OpenThroughShell(const char* engine_path, const char* params);
// Waits until the child `pid` ends, serving the GUI call queue meanwhile; the wait ends early when the
// engine stops or a termination signal comes (the child is then reaped later).
void WaitForOpenedProgram(pid_t pid);
// Reaps the children that have ended; the frame step calls it once per frame.
void ReapOpenedPrograms();
// The program that opens `engine_path`, in engine form (Shift-JIS, '\' separators); empty for none
// and for what OpenThroughShell would refuse.
std::string ProgramThatOpens(const char* engine_path);
