// The sound thread: every device call of the engine happens here. Each cycle runs the queued
// requests, then the fades, the position tracker and the refill of the streaming buffers, all under
// the sound lock. A negative result of any step is fatal for sound: one "DEBUG Message" box (posted,
// never waited for), the stop flag raised, and the thread ends.
#pragma once
#include <cstddef>
#include <cstdint>

// The thread's entry: runs cycles until the stop flag is seen, then releases every channel.
void SoundThreadMain();
// One cycle without its sleep: 0 go on, 1 the thread must end (stop flag seen or a fatal error).
int SoundCycle();
// The sleep before the next cycle: 3 ms while requests wait, else 20 ms.
uint32_t SoundCycleSleepMs();
// Sleeps and cycles until a cycle says the thread must end.
void SoundPollLoop();
// Releases the channel of every node of the tree under the sound lock (end of the thread).
void SoundShutdownChannels();
// The text of the fatal box for a negative result (Shift-JIS).
const char* SoundErrorText(int32_t code, char* out, size_t size);
