/*
 * Turns SIGTERM, SIGINT and SIGHUP into a pending flag and a byte in a non-blocking pipe, so that
 * a loop can wait on the descriptor and shut down outside the handler. The flag holds the state
 * and the pipe merely wakes the reader, so draining the pipe leaves the flag set, and taking the
 * flag leaves the pipe undrained.
 */
#include "platform/termination_signal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

// Lock-free, so the handler may touch it.
std::atomic<int> g_pending{0};
std::atomic<void (*)()> g_last_resort{nullptr};
int g_pipe[2] = {-1, -1};
// A last-resort cleanup stuck on a lock must not keep the process alive.
constexpr unsigned kLastResortSeconds = 2;

void OnSignal(int sig) {
  const int saved = errno;
  void (*cleanup)() = g_last_resort.load();
  // A second signal while the first is still pending runs the cleanup here and exits, with 143 for
  // SIGTERM (128 + 15). If the cleanup hangs, the default action of SIGALRM ends the process.
  if (cleanup && g_pending.load() != 0) {
    alarm(kLastResortSeconds);
    cleanup();
    _exit(128 + sig);
  }
  RaiseTerminationSignal();
  errno = saved;
}

}  // namespace

void RaiseTerminationSignal() {
  g_pending.store(1);
  if (g_pipe[1] >= 0) {
    const char c = 's';
    (void)!write(g_pipe[1], &c, 1);  // a full pipe already wakes its reader
  }
}

void InstallTerminationSignals() {
  // A repeated call keeps the pipe it already has. Without a pipe both ends stay -1 and the flag
  // alone reports the signal.
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

void SetTerminationLastResort(void (*cleanup)()) { g_last_resort.store(cleanup); }

bool TerminationSignalPending() { return g_pending.load() != 0; }

bool TakeTerminationSignal() { return g_pending.exchange(0) != 0; }

int TerminationSignalFd() { return g_pipe[0]; }

void DrainTerminationSignalPipe() {
  char buf[64];
  if (g_pipe[0] >= 0) {
    while (read(g_pipe[0], buf, sizeof buf) > 0) {}
  }
}

void ResetTerminationSignal() {
  DrainTerminationSignalPipe();
  g_pending.store(0);
}
