// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): before the process dies of one, a cleanup
// puts back what the engine changed outside itself (the desktop's display modes). The signal then
// takes its course as before: the handler that was installed earlier (a sanitizer's) or the default.
#pragma once

// Installs the handlers; `cleanup` runs once, from the first fatal signal, on the thread that got it.
// It must not wait for a lock that the dying thread may hold. A cleanup that hangs is cut short by
// SIGALRM after two seconds. Installing again replaces the cleanup only.
void InstallFatalSignalCleanup(void (*cleanup)());
