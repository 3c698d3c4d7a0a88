// A fatal signal puts the desktop's display modes back before the process dies, then takes its
// course: the handler installed before (a sanitizer's, say) still runs. A second termination signal
// that finds the first one untaken does the same and ends the process. Each case dies in a child
// process; the fake display reports its restore on stderr.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/display.h"
#include "platform/fake/fake_display.h"
#include "platform/fatal_signal.h"
#include "platform/termination_signal.h"

namespace {

// A 1920x1080 monitor put into 1280x720, with the fatal-signal cleanup installed.
void ChangeTheModeAndInstall() {
  InstallFakeDisplay();
  {
    std::lock_guard<std::mutex> g(TheFakeDisplay.lock);
    TheFakeDisplay.modes = {{1920, 1080, 32}, {1280, 720, 32}};
    TheFakeDisplay.crash_note_fd = 2;
  }
  if (DisplaySetMode({0, 0, 1920, 1080}, {1280, 720, 32}) != kDisplayModeApplied) _exit(9);
  InstallFatalSignalCleanup(DisplayRestoreModesAfterCrash);
}

void Fault() {
  // An address the compiler cannot see, not null, so no check of the compiler's catches it first:
  // the processor does.
  static volatile uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
}

class FatalSignalTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FatalSignalTest, EveryFatalSignalPutsTheModesBackBeforeTheProcessDies) {
  struct Case {
    const char* what;
    void (*die)();
  };
  const Case cases[] = {
      {"a fault", Fault},
      {"abort", [] { std::abort(); }},
      {"SIGSEGV sent", [] { raise(SIGSEGV); }},
      {"SIGBUS sent", [] { raise(SIGBUS); }},
      {"SIGFPE sent", [] { raise(SIGFPE); }},
      {"SIGILL sent", [] { kill(getpid(), SIGILL); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(
        {
          ChangeTheModeAndInstall();
          c.die();
        },
        "modes restored after a crash");
  }
}

void PreviousHandler(int) {
  static const char kText[] = "previous handler\n";
  (void)!write(2, kText, sizeof kText - 1);
  _exit(3);
}

void InstallPreviousHandler() {
  struct sigaction sa = {};
  sa.sa_handler = PreviousHandler;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGABRT, &sa, nullptr);
}

TEST_F(FatalSignalTest, TheHandlerInstalledBeforeRunsAfterTheRestore) {
  EXPECT_EXIT(
      {
        InstallPreviousHandler();
        ChangeTheModeAndInstall();
        std::abort();
      },
      ::testing::ExitedWithCode(3), "modes restored after a crash.*previous handler");
}

TEST_F(FatalSignalTest, AChangeLeftHalfDoneByTheDyingThreadIsNotWaitedFor) {
  // The crash comes while the display's lock is held: nothing is restored and nothing hangs.
  EXPECT_EXIT(
      {
        InstallPreviousHandler();
        ChangeTheModeAndInstall();
        TheFakeDisplay.lock.lock();
        std::abort();
      },
      ::testing::ExitedWithCode(3), "^previous handler");
}

TEST_F(FatalSignalTest, ASecondTerminationSignalToAnEngineThatDoesNotAnswerRestoresAndEnds) {
  auto install = [] {
    ChangeTheModeAndInstall();
    InstallTerminationSignals();
    SetTerminationLastResort(DisplayRestoreModesAfterCrash);
  };
  EXPECT_EXIT(
      {
        install();
        raise(SIGTERM);
        if (!TerminationSignalPending()) _exit(7);  // the first only asks the engine to quit
        raise(SIGTERM);
        _exit(8);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "modes restored after a crash");
  // Once the engine has taken the first, the next is an ordinary request again.
  EXPECT_EXIT(
      {
        install();
        raise(SIGINT);
        if (!TakeTerminationSignal()) _exit(7);
        raise(SIGINT);
        _exit(TerminationSignalPending() ? 5 : 6);
      },
      ::testing::ExitedWithCode(5), "^$");
}

}  // namespace
