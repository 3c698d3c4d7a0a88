// Debug mode of the compiled game configuration (1 while the author runs the game from the
// development layout with debugging on). Set by the configuration loader; read by error reporting.
#pragma once
#include <cstdint>

extern uint8_t DebugMode;
