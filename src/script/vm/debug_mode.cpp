/*
 * Defines the flag that selects the scheduler's debug instruction loop; zero until set.
 */
#include "script/vm/debug_mode.h"

uint8_t DebugMode = 0;
