#include "shell/shutdown.h"

#include "graphics/font_table.h"
#include "graphics/gpu_device.h"
#include "graphics/pixel_workers.h"
#include "platform/joystick.h"
#include "script/data/save_data.h"
#include "script/vm/stop_flag.h"
#include "shell/frame_thread.h"
#include "shell/full_screen.h"
#include "shell/host_commands.h"
#include "shell/menu_sets.h"
#include "shell/sound_start.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "sound/media_commands.h"

void EndTimerPeriod() { StartupProgress.timer_period_begun = 0; }

void Shutdown() {
  // Every loop of the engine ends on the stop flag: raised first, so that a quit that did not come
  // through RequestQuit ends the threads too.
  StopFlag.store(1);
  EndSoundThread();
  EndFrameThread();
  if (StartupProgress.pixel_workers_started) {
    StopPixelWorkers();
    StartupProgress.pixel_workers_started = 0;
  }
  if (GpuInUse) ReleaseD3DObjects();
  ReleaseMoviesAtShutdown();
  ReleaseDirectSound();
  DestroyAllMenuSets();
  LeaveFullScreenAtShutdown();
  EndTimerPeriod();
  ReleaseTextImageSlots();
  FreeSerialBuffers(-1);
  ReleaseFlashAtShutdown();
  // The joystick service of the platform holds its devices open until it is stopped.
  JoystickStop();
}

void EngineExit() { Shutdown(); }
