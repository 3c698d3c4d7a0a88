/*
 * Defines the shared atomic byte StopFlag, which starts at zero.
 */
#include "script/stop_flag.h"

std::atomic<uint8_t> StopFlag{0};
