/*
 * Runs one frame in a fixed order: input, script passes, composition, the pacing wait,
 * presentation, then the statistics and any requested popup. The skip decision travels one frame
 * ahead: the result of WaitFrameTiming becomes SkipThisFrame at the end of the step, so a late
 * frame still presents what it composed and the following one does not draw. A failed step or a
 * raised StopFlag comes back as non-zero and ends the caller's loop.
 */
#include "shell/frame_step.h"

#include "graphics/cg_record.h"
#include "graphics/cpu_present.h"
#include "graphics/dirty_areas.h"
#include "platform/clock.h"
#include "platform/window_host.h"
#include "script/object_tree.h"
#include "script/vm/script_thread.h"
#include "script/vm/stop_flag.h"
#include "shell/frame_pacing.h"
#include "shell/full_screen.h"
#include "shell/input_state.h"
#include "shell/menu_sets.h"
#include "shell/shell_open.h"
#include "shell/user_settings.h"
#include "shell/window_messages.h"
#include "shell/window_present.h"
#include "shell/window_records.h"

uint8_t SkipThisFrame = 0;
uint8_t SkipNextFrame = 0;
uint8_t FirstFrameDone = 0;
int32_t FrameStyleCountdown = 0;
uint8_t ResizableWindow = 0;
uint8_t MenuBarShown = 1;
PopupRequestRecord PopupRequest = {};

namespace {

bool MovieOwnsScreen() {
  switch (MovieBackend) {
    case 0: return MovieScreen.mci_open.load(std::memory_order_relaxed) != 0;
    case 1: return MovieScreen.graph_playing.load(std::memory_order_relaxed) != 0;
    // Any other backend value counts as owning the screen, so no frame is composed or presented.
    default: return true;
  }
}

}  // namespace

int8_t ComposeWindowIfDirty(WindowRecord* record) {
  if (record && record->shown && record->root_cg) {
    CgRecord* root = CgRecordOf(record->root_cg);
    if (root && root->visible) {
      record->drawn = 1;
      if (root->needs_redraw && ComposeWindowRoot(record) != 0) return -1;
    }
  }
  return static_cast<int8_t>(StopFlag.load());
}

int8_t RunFrame() {
  if (ModalPromptActive.load()) {
    // The frame thread polls until the close confirmation is answered.
    SleepMs(1);
    return 0;
  }
  if (StopFlag.load() != 0) return 1;
  // The border is dropped once, on the step that takes the countdown from 1 to 0; at 0 the
  // countdown rests.
  if (FrameStyleCountdown > 0 && --FrameStyleCountdown == 0) DropSizingBorderAfterSwitch();
  UpdateInputState();
  ReapOpenedPrograms();
  if (RunScriptPasses() != 0) return 1;

  // Decided once per step, so that composition, presentation and CountFrame agree even when a
  // movie starts or ends during the wait.
  const bool draw = !SkipThisFrame && !MovieOwnsScreen();
  if (draw) {
    for (int i = 0; i < kWindowCount; ++i) {
      if (ComposeWindowIfDirty(WindowRecordTable.records[i]) != 0) return 1;
    }
  }
  if (FirstFrameDone == 0) {
    FirstFrameDone = 1;
    WindowRecord* main = MainWindowRecord();
    if (main && main->shown == 1 && main->window_handle.load()) {
      // Shown the way a first show does: in front, with the keyboard.
      HostWindowShow(0, true);
      HostWindowActivate(0);
    }
  }
  // Waiting between composition and presentation counts the composing time within the period.
  SkipNextFrame = WaitFrameTiming();
  FullscreenMenuBarAutoShow();
  if (draw) {
    for (int i = 0; i < kWindowCount; ++i) {
      WindowRecord* r = WindowRecordTable.records[i];
      if (r && PresentWindow(r) != 0) return 1;
    }
    // A frame that does not draw leaves the dirty marks in place for the next one that does.
    if (CgTreeRoot.first_child) ResetCgDirtyTree(CgTreeRoot.first_child);
    // After the reset, so that a repaint's redraw mark makes the next frame compose again, as a
    // repaint between frames does on the GUI thread.
    ServeRepaintRequests();
  }
  CountFrame(draw);
  ShowRequestedPopup();
  SkipThisFrame = SkipNextFrame;
  return static_cast<int8_t>(StopFlag.load());
}

void ResetFrameStep() {
  SkipThisFrame = 0;
  SkipNextFrame = 0;
  FirstFrameDone = 0;
  FrameStyleCountdown = 0;
  ResizableWindow = 0;
  MenuBarShown = 1;
  MovieScreen.mci_open.store(0);
  MovieScreen.graph_playing.store(0);
  PopupRequest.set_index.store(0);
}
