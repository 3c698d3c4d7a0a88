// Opening a file, a program or an address the way the desktop does, for the file command.
//
// A game may come from anyone, so what it may open is narrow: an address (scheme:...) goes to
// xdg-open for http, https and mailto only (no mail with an attach or attachment field); an
// executable regular file is started without a shell, with the parameter text split into arguments,
// only as a program the game may start (process.h: inside the game folder, never the engine itself);
// any other file goes to xdg-open, by its absolute real path, only when it lies where the engine may
// read and is a document that a desktop shows, by its name and by its content (document_type.h). The
// engine never starts a handler of the desktop itself. Everything else fails as a shell start that
// fails, with nothing started.
#pragma once
#include <sys/types.h>

#include <string>

// Starts what opens `engine_path` (Shift-JIS) with the parameter text `params`. The started child's
// id when the engine can wait for it (a program, or xdg-open with a document), 0 when an address went
// to xdg-open, -1 when nothing could be started. Children are reaped by ReapOpenedPrograms.
pid_t OpenThroughShell(const char* engine_path, const char* params);
// Waits until the child `pid` ends, serving the GUI call queue meanwhile; the wait ends early when the
// engine stops or a termination signal comes (the child is then reaped later).
void WaitForOpenedProgram(pid_t pid);
// Reaps the children that have ended; the frame step calls it once per frame.
void ReapOpenedPrograms();
// The program that opens `engine_path`, in engine form (Shift-JIS, '\' separators): the program
// itself, or for a document the desktop's default application (named, never started); empty for none
// and for what OpenThroughShell would refuse.
std::string ProgramThatOpens(const char* engine_path);
