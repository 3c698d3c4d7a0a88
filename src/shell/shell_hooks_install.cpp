/*
 * Passes the shell's functions to the subsystems that call back into it; the hook table has static
 * storage, so its address stays valid for the whole run.
 */
#include "shell/shell_hooks_install.h"

#include "graphics/gpu_present.h"
#include "script/vm/shell_hooks.h"
#include "shell/frame_pacing.h"
#include "shell/full_screen_menu_bar.h"
#include "shell/input_cursor.h"
#include "shell/window_present.h"

namespace {

void ShowCursorNow() {
  RequestCursorShow();
  ApplyCursorRequest();
}

const ShellHookTable kShellHooks = {ShowCursorNow, ResetPacingBaseTime};

}  // namespace

void InstallShellHooks() {
  SetShellHooks(&kShellHooks);
  InstallFullScreenMenuHooks();
  SetGpuFrameFactsHook(ShellGpuFrameFacts);
}
