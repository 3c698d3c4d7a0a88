/*
 * Binds the movie and Flash commands to their script slots and passes resize and shutdown calls on
 * to both kinds of window.
 */
#include "sound/media_commands.h"

#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "sound/flash_commands.h"
#include "sound/movie_commands.h"
#include "sound/movie_devices.h"
#include "sound/movie_events.h"

void RegisterMediaCommands() {
  RegisterCommandHandler(kSlotMovie, CmdMovie);
  RegisterCommandHandler(kSlotMovieStop, CmdMovieStop);
  RegisterCommandHandler(kSlotMovieGetInfo, CmdMovieGetInfo);
  RegisterCommandHandler(kSlotFlashOpen, CmdFlashOpen);
  RegisterCommandHandler(kSlotFlashClose, CmdFlashClose);
  RegisterCommandHandler(kSlotFlashGetInfo, CmdFlashGetInfo);
  InstallMovieEndSink();
}

void FitMediaWindows() {
  FitFlashWindow();
  FitMovieWindow();
}

// Both back ends are released whichever is in use; each swaps its ids for 0, so a repeat finds
// none left.
void ReleaseMoviesAtShutdown() {
  ReleaseMovieGraph();
  CloseMciMovie();
}

void ReleaseFlashAtShutdown() { ReleaseFlashWindow(); }
