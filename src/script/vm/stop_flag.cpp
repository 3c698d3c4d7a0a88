/*
 * Defines the shared atomic stop byte, which starts clear.
 */
#include "script/vm/stop_flag.h"

std::atomic<uint8_t> StopFlag{0};
