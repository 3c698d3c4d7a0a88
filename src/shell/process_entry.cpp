#include "shell/process_entry.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "platform/display.h"
#include "platform/fatal_signal.h"
#include "platform/host_facts.h"
#include "platform/instance_lock.h"
#include "platform/memory_budget.h"
#include "platform/process.h"
#include "platform/self_image.h"
#include "platform/termination_signal.h"
#include "platform/text_sjis.h"
#include "script/data/compiler_link.h"
#include "script/errors/error_report.h"
#include "script/vm/control_flow.h"
#include "script/vm/stop_flag.h"
#include "shell/appended_data.h"
#include "shell/engine_paths.h"
#include "shell/folder_refusal.h"
#include "shell/main_loop.h"
#include "shell/message_pump.h"
#include "shell/screen_saver.h"

const char kUnguardedRunLine[] =
    "kestrix: the single-instance lock cannot be made; running without the check for another running copy\n";

std::string GuardLockName(const std::string& instance_name) { return "kestrix1:" + instance_name; }
std::string InstanceLockName(const std::string& instance_name) { return "instance:" + instance_name; }

void SetFloatingPointMode() {
#if defined(__x86_64__) || defined(__i386__)
  // DAZ is only accepted where the save area's MXCSR mask offers it; setting it elsewhere faults.
  alignas(16) uint8_t area[512] = {};
  __asm__ volatile("fxsave %0" : "=m"(area));
  uint32_t mask = uint32_t(area[28]) | uint32_t(area[29]) << 8 | uint32_t(area[30]) << 16 | uint32_t(area[31]) << 24;
  if (mask == 0) mask = 0xFFBF;
  uint32_t csr = _mm_getcsr() | 0x8000u;  // flush to zero
  if (mask & 0x40u) csr |= 0x40u;         // denormals are zero
  _mm_setcsr(csr);
#endif
}

namespace {

// What the game's scripts may make the engine hold: the player's KESTRIX_MEMORY_MB, read once here,
// or half the machine's memory.
void SetScriptMemoryBudget() {
  HostMemoryStatus memory{};
  HostMemory(&memory);
  const char* megabytes = std::getenv("KESTRIX_MEMORY_MB");
  bool ignored = false;
  SetScriptMemoryLimit(ScriptMemoryLimitFor(megabytes, memory.total_physical, &ignored));
  if (ignored) {
    std::fprintf(stderr, "kestrix: KESTRIX_MEMORY_MB is not a whole number of MiB from 1 up; using half the memory\n");
  }
}

}  // namespace

int KestrixMain(int argc, char** argv) {
  SetFloatingPointMode();
  SetScriptMemoryBudget();
  std::string program;
  if (!ProgramFilePath(&program) ||
      InitPaths(program, std::getenv("KESTRIX_GAME_DIR"), std::getenv(kProjectFolderEnv)) != 0 ||
      RefuseOpenFolders() != 0) {
    return 1;
  }

  // Two starts at the same moment: the later one ends at once.
  InstanceLock guard;
  const InstanceLockResult guarded =
      AcquireInstanceLock(&guard, GuardLockName(EnginePaths.InstanceName).c_str(), false);
  if (guarded == kLockExists) return 0;
  InstanceLock instance;
  InstanceLockResult held = kLockFailed;
  if (guarded == kLockHeld) {
    const std::string instance_name = InstanceLockName(EnginePaths.InstanceName);
    held = AcquireInstanceLock(&instance, instance_name.c_str(), true);
    if (held == kLockExists) AskLockHolderToComeForward(instance_name.c_str());
    ReleaseInstanceLock(&guard);
    if (held == kLockExists) return 0;
  }
  // A lock that cannot be had must not keep the game from running, nor end it without a word.
  if (held != kLockHeld) std::fputs(kUnguardedRunLine, stderr);

  int exit_code = 0;
  if (chdir(HostPaths.game_folder.c_str()) != 0) {
    const std::string text = Utf8ToCp932("ゲームフォルダを開けません: " + HostPaths.game_folder);
    ErrorBox("", "%s", text.c_str());
    exit_code = 1;
  } else if (DetectAppendedData(); AppendedDataState.ScreenSaverBuild && HandleScreenSaverArgs(argc, argv) != 0) {
    exit_code = 0;  // answered without the game
  } else {
    InstallTerminationSignals();
    // Neither a crash nor an engine that no longer answers its first termination signal may leave
    // the desktop in a full-screen display mode.
    InstallFatalSignalCleanup(DisplayRestoreModesAfterCrash);
    SetTerminationLastResort(DisplayRestoreModesAfterCrash);
    WatchComeForwardRequests(&instance);
    bool switch_ended = false;
    const int8_t started = RunEngine(argc, argv, &switch_ended);
    WatchComeForwardRequests(nullptr);
    if (started != 0) {
      exit_code = switch_ended ? 0 : 1;
    } else {
      exit_code = FatalErrorCount.load() != 0 ? 1 : QuitMessageCode();
    }
  }
  // The new process starts only after this one has let go of its instance lock.
  ReleaseInstanceLock(&instance);
  if (RelaunchFlag) StartProgram(HostPaths.program_file, {HostPaths.program_file});
  return exit_code;
}
