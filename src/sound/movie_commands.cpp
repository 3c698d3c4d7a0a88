#include "sound/movie_commands.h"

#include <atomic>
#include <cstring>
#include <string>

#include "graphics/display_geometry.h"
#include "graphics/present_settings.h"
#include "script/commands/system_vars_sources.h"
#include "script/errors/error_report.h"
#include "script/vars/assign_op.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "sound/media_path.h"
#include "sound/media_rect_args.h"
#include "sound/movie_devices.h"
#include "sound/movie_events.h"
#include "sound/movie_rect.h"
#include "sound/movie_state.h"

namespace {

enum : uint32_t { kPath = 0, kPlay = 1, kX = 2, kY = 3, kWidth = 4, kHeight = 5, kVolume = 6 };
enum : uint32_t { kInfoResult = 6 };

// The rectangle keywords 2 to 5 set these.
const MediaRectFields kRect = {&MovieState.x, &MovieState.y, &MovieState.width, &MovieState.height};

// The scaling setting under which the first back end refits the picture itself.
constexpr uint8_t kCoverScaling = 2;

// Keyword 0: a new definition. 0, or -1 when the file cannot be played (reported).
int DefineMovie() {
  DefaultMediaRect(kRect);
  if (!StoreMediaPath(MovieState.path, kMoviePathSize)) return -1;
  MovieScreen.graph_playing.store(0);
  return 0;
}

void ApplyVolume(int32_t v) {
  MovieState.volume = v;
  if (MovieBackend == 1) {
    SetDirectShowVolume(v);
  } else {
    SetMciMovieVolume(v);
  }
}

int StartMovie() {
  // The file was there when the movie was defined; gone since, it plays as a file that fails. It stays
  // open until the back end's open returns, which waits for the library to load it.
  const bool defined = MovieState.path[0] != '\0';
  MediaFile file;
  const bool opened = defined && OpenLooseMediaFile(MovieState.path, &file);
  const MovieVideoPlacement place = CurrentMoviePlacement(MovieBackend);
  if (MovieBackend == 0) {
    if (!opened || OpenMciMovie(file.name.c_str(), place) == 0) {
      CloseMciMovie();
      // A movie that did not open does not play: a script waiting for its end goes on.
      MovieScreen.mci_open.store(0);
      MovieScreen.graph_playing.store(0);
    }
    CloseMediaFile(&file);
    SetMciMovieVolume(MovieState.volume);
    ClaimEarlyMovieEnd();
    return 0;
  }
  int result = -1;
  if (defined && !opened) {
    ReleaseMovieGraph();
    result = -2;
  } else if (defined) {
    result = PlayDirectShowMovie(file.name.c_str(), place, MovieState.volume);
  }
  CloseMediaFile(&file);
  if (result >= 0) {
    ClaimEarlyMovieEnd();
    return 0;
  }
  // A start that failed leaves nothing playing, whatever played before it.
  MovieScreen.graph_playing.store(0);
  RaiseScriptError(result == -1 ? 101510 : 101520, 0);
  return -1;
}

}  // namespace

MoviePixelRect CurrentMovieRect(uint8_t backend) {
  MoviePlacementInput in = {};
  MainLogicalSize(&in.logical_width, &in.logical_height);
  in.draw_width = DisplayGeometry.draw_width;
  in.draw_height = DisplayGeometry.draw_height;
  in.output_width = DisplayGeometry.output_width;
  in.output_height = DisplayGeometry.output_height;
  in.refit = backend == 0 && ScalingMode == kCoverScaling;
  return MovieRectInClient(in, MovieState.x.load(), MovieState.y.load(), MovieState.width.load(),
                           MovieState.height.load());
}

MovieVideoPlacement CurrentMoviePlacement(uint8_t backend) {
  return ClipMovieToClient(CurrentMovieRect(backend), DisplayGeometry.output_width, DisplayGeometry.output_height);
}

void FitMovieWindow() {
  if (MciMovie.child.load() != 0) PlaceMciMovie(CurrentMoviePlacement(0));
  if (MovieGraph.child.load() != 0) PlaceDirectShowVideo(CurrentMoviePlacement(1));
}

int32_t CmdMovie() {
  if (DecodeCommandArgs(kSlotMovie) != 0) return -1;
  ApplyMediaRectArgs(kRect);
  if (ArgGiven(kPath) && DefineMovie() != 0) return -1;
  if (ArgGiven(kVolume)) ApplyVolume(static_cast<int32_t>(ArgIntValue(kVolume)));
  if (ArgGiven(kPlay)) {
    const int64_t play = ArgIntValue(kPlay);
    if (play == 0) {
      if (MovieBackend == 1) {
        StopDirectShowMovie();
      } else {
        StopMciMovie();
      }
      MovieScreen.graph_playing.store(0);
    } else if (play == 1) {
      return StartMovie();
    }
  }
  return 0;
}

int32_t CmdMovieStop() {
  if (DecodeCommandArgs(kSlotMovieStop) != 0) return -1;
  if (MovieBackend == 1) {
    ReleaseMovieGraph();
  } else {
    CloseMciMovie();
  }
  MovieState.path[0] = '\0';
  MovieScreen.graph_playing.store(0);
  MovieState.volume = 256;
  MovieScreen.mci_open.store(0);
  return 0;
}

int32_t CmdMovieGetInfo() {
  if (DecodeCommandArgs(kSlotMovieGetInfo) != 0) return -1;
  if (!ArgGiven(kInfoResult)) return 0;
  const int64_t values[6] = {MovieScreen.graph_playing.load(), MovieState.x.load(),      MovieState.y.load(),
                             MovieState.width.load(),          MovieState.height.load(), MovieState.volume};
  for (uint32_t k = 0; k < 6; ++k) {
    if (!ArgGiven(k)) continue;
    const ArgVarRefRecord& ref = ArgVarRef(kInfoResult);
    SetArrayElementInt(ref.var_id, ref.element, values[k]);
    break;
  }
  return 0;
}
