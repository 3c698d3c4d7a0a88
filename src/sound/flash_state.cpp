/*
 * Holds the one Flash window's record and empties it field by field, since a struct with atomic
 * members cannot be assigned a fresh value.
 */
#include "sound/flash_state.h"

#include <cstring>

FlashStateRecord FlashState = {};

void ResetFlashState() {
  FlashState.window.store(0);
  FlashState.active = 0;
  FlashState.total_frames = 0;
  FlashState.open_value = 0;
  FlashState.x.store(0);
  FlashState.y.store(0);
  FlashState.width.store(0);
  FlashState.height.store(0);
  std::memset(FlashState.path, 0, sizeof FlashState.path);
  FlashState.control = 0;
  FlashState.control_count = 0;
}
