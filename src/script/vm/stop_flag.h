// The engine-wide stop byte: non-zero ends the frame step, the script passes, the pixel workers and
// the sound thread. Every numbered error stores its severity here.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> StopFlag;
