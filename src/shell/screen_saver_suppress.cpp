/*
 * Works out the hold afresh on each call and passes it to the host even when unchanged; without a
 * main window nothing is held.
 */
#include "shell/screen_saver_suppress.h"

#include "platform/screen_saver_hold.h"
#include "script/vm/pause.h"
#include "shell/appended_data.h"
#include "shell/window_records.h"

bool ScreenSaverToBeHeld() {
  const WindowRecord* main = MainWindowRecord();
  return ScreenSaverSuppress != 0 && !AppendedDataState.ScreenSaverBuild && main && main->active.load() != 0;
}

void UpdateScreenSaverHold() { HostHoldScreenSaver(ScreenSaverToBeHeld()); }
