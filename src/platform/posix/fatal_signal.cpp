#include "platform/fatal_signal.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// A cleanup stuck on a lock the crash left taken must not keep the process alive.
constexpr unsigned kCleanupSeconds = 2;

std::atomic<void (*)()> g_cleanup{nullptr};
std::atomic<int> g_cleanup_ran{0};
std::atomic<int> g_installed{0};
struct sigaction g_previous[NSIG];

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  if (g_cleanup_ran.exchange(1) == 0) {
    if (void (*cleanup)() = g_cleanup.load()) {
      alarm(kCleanupSeconds);
      cleanup();
      alarm(0);
    }
  }
  sigaction(sig, &g_previous[sig], nullptr);
  // A fault comes back by itself when the instruction runs again; a signal that a process sent
  // (kill, raise, abort) is sent again, to reach the previous action once this handler returns.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

}  // namespace

void InstallFatalSignalCleanup(void (*cleanup)()) {
  g_cleanup.store(cleanup);
  if (g_installed.exchange(1) != 0) return;
  struct sigaction sa = {};
  sa.sa_sigaction = OnFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (int sig : kFatalSignals) sigaction(sig, &sa, &g_previous[sig]);
}
