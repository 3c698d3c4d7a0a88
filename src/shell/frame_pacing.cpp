#include "shell/frame_pacing.h"

#include "platform/clock.h"

FrameClockRecord FrameClock;

uint8_t WaitFrameTiming() {
  // The frame-rate command keeps the rate at 1 or more; a 0 here would divide by zero.
  const int32_t fps = FrameClock.frames_per_second > 0 ? FrameClock.frames_per_second : 1;
  const uint32_t step = 65536000u / static_cast<uint32_t>(fps);
  const uint32_t now = NowMs();
  FrameClock.accumulator = (FrameClock.accumulator & 0xFFFFu) + step;
  const uint32_t period = FrameClock.accumulator >> 16;
  const uint32_t base = FrameClock.base_time.load(std::memory_order_relaxed);
  // Unsigned differences stay right across the clock's 32-bit wrap.
  const uint32_t elapsed = now - base;

  if (elapsed < period) {
    FrameClock.frame_time.store(now, std::memory_order_relaxed);
    SleepMs(period - elapsed);
    FrameClock.base_time.store(base + period, std::memory_order_relaxed);
    FrameClock.frame_time.store(NowMs(), std::memory_order_relaxed);
    return 0;
  }

  uint32_t lag = elapsed - period;
  if (lag >= kForgivenLagMs) lag = 0;
  const uint8_t skip = (static_cast<uint64_t>(lag) >= 3ull * period && (FrameClock.frame_skip & 0xFF) != 0) ? 1 : 0;
  // The next period starts where this one should have ended, so the cadence holds and the next
  // frames catch up on the lag; a forgiven lag starts afresh from now. The base never passes the
  // clock, which keeps every later difference a true elapsed time.
  FrameClock.base_time.store(now - lag, std::memory_order_relaxed);
  FrameClock.frame_time.store(now, std::memory_order_relaxed);
  return skip;
}

void SetFramesPerSecond(int32_t rate) {
  // The pacing divides by the rate.
  FrameClock.frames_per_second = rate < 1 ? 1 : rate;
  FrameClock.last_second_frames = FrameClock.second_frames;
  FrameClock.last_second_drawn = FrameClock.second_drawn;
  FrameClock.second_frames = 0;
  FrameClock.second_drawn = 0;
  FrameClock.second_start = NowMs();
}

void CountFrame(bool drawn) {
  const uint32_t now = NowMs();
  if (now - FrameClock.second_start >= 1000u) {
    FrameClock.last_second_frames = FrameClock.second_frames;
    FrameClock.last_second_drawn = FrameClock.second_drawn;
    FrameClock.second_frames = 0;
    FrameClock.second_drawn = 0;
    FrameClock.second_start = now;
  }
  ++FrameClock.second_frames;
  if (drawn) ++FrameClock.second_drawn;
}

void ResetPacingBaseTime() { FrameClock.base_time.store(NowMs(), std::memory_order_relaxed); }

void ResetFrameClock() {
  FrameClock.frames_per_second = 60;
  FrameClock.frame_skip = 1;
  FrameClock.accumulator = 0;
  FrameClock.second_frames = FrameClock.second_drawn = 0;
  FrameClock.second_start = 0;
  FrameClock.last_second_frames = FrameClock.last_second_drawn = 0;
  FrameClock.base_time.store(0);
  FrameClock.frame_time.store(0);
}
