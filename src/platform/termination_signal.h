// Termination signals (SIGTERM, SIGINT, SIGHUP). The handler only records the signal and writes a
// byte to a pipe, so that any event loop (the main loop's pump, and every modal loop of the window
// system) can notice it at once.
#pragma once

// Installs the handlers and makes the wake-up pipe. Safe to call again.
void InstallTerminationSignals();
// true once a signal arrived, until TakeTerminationSignal.
bool TerminationSignalPending();
// Reads and clears the signal: true when one arrived.
bool TakeTerminationSignal();
// The pipe's read end, readable after a signal (-1 before installation). Readers empty it with
// DrainTerminationSignalPipe; the pending state stays until it is taken.
int TerminationSignalFd();
void DrainTerminationSignalPipe();
// A signal that arrives while an earlier one is still pending (not taken) finds an engine that no
// longer answers: `cleanup` runs in the handler (it must not wait for locks; two seconds at most,
// then SIGALRM ends it) and the process ends at once with 128 + the signal. Null: nothing is done.
void SetTerminationLastResort(void (*cleanup)());
// Forgets a pending signal (tests).
void ResetTerminationSignal();
// Records a signal as the handler does (tests, and a program that wants to end itself this way).
void RaiseTerminationSignal();
