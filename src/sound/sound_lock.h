// The engine's one lock. It guards the sound request ring, the sound tree and its channels, and the
// state bytes of the sound thread and the frame thread.
#pragma once
#include <cstdint>
#include <mutex>

extern std::mutex SoundCriticalSection;

// Thread-state bytes: not started, running, ended.
constexpr uint8_t kThreadNotStarted = 0xFF;
constexpr uint8_t kThreadRunning = 0;
constexpr uint8_t kThreadEnded = 1;

// Writes or reads a thread-state byte under the lock.
void SetThreadState(uint8_t* state, uint8_t value);
uint8_t ReadThreadState(const uint8_t* state);
// Polls the state byte 1 ms apart, never holding the lock across the sleep, until the thread has
// ended. Returns at once for a thread that was never started.
void WaitForThreadEnd(const uint8_t* state);
