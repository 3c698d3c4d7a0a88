/*
 * Chooses on each call whether a window's picture is shown, blacked out or left alone, and hands
 * the shell's window state to the graphics presenters. The record's drawn flag remembers that a
 * picture went up, so a hidden window is blacked out once and not on every call.
 */
#include "shell/window_present.h"

#include <mutex>

#include "graphics/cg_record.h"
#include "graphics/cpu_present.h"
#include "graphics/gpu_present.h"
#include "graphics/present_settings.h"
#include "platform/present.h"
#include "script/vm/stop_flag.h"
#include "shell/window_records.h"
#include "shell/window_size.h"
#include "sound/movie_state.h"

int8_t PresentWindow(WindowRecord* w) {
  CgRecord* root = w ? CgRecordOf(w->root_cg) : nullptr;
  // A null record still answers with the stop flag, so a caller can poll it either way.
  if (!w) return static_cast<int8_t>(StopFlag.load());
  if (!w->shown || !root || !root->visible) {
    if (w->drawn) {
      w->drawn = 0;
      // Rows are blacked out to a width rounded past the next multiple of 4, as the DIB rows are.
      {
        // An exact multiple of 4 gains 4 as well: widths 800 and 801 both fill 804 columns.
        const LogicalSize size = w->logical_size.load();
        std::lock_guard<std::mutex> lock(PresentationLock);
        PresentFill(w->index, 0, 0, size.width - size.width % 4 + 4, size.height, 0);
      }
      ForgetShownPicture(w->index);
      // The GPU surface covers the main window's client area: it is blacked out too.
      if (w->index == 0 && GpuInUse.load() == 1) PresentBlackD3D();
    }
  } else if (root->needs_redraw) {
    // Without this mark a later hide would skip the black fill.
    w->drawn = 1;
    PresentWindowImage(w, root);
  }
  return static_cast<int8_t>(StopFlag.load());
}

int8_t ComposeWindowRoot(WindowRecord* w) {
  return ComposeWindowRoot(w->index, w->window_handle.load(), w->root_cg, WindowSizeState.fullscreen.load() != 0,
                           WindowSizeState.maximised.load() != 0);
}

void PresentWindowImage(WindowRecord* w, CgRecord* root) {
  PresentWindowImage(w->index, w->window_handle.load(), root, WindowSizeState.fullscreen.load() != 0,
                     WindowSizeState.maximised.load() != 0);
}

GpuFrameFacts ShellGpuFrameFacts() {
  const WindowRecord* main = MainWindowRecord();
  // Before the main record exists the facts carry a 0 x 0 size.
  const LogicalSize size = main ? main->logical_size.load() : LogicalSize{0, 0};
  return {size.width, size.height, FullscreenFitMode, MovieScreen.graph_playing.load() != 0};
}
