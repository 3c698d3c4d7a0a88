// Frame pacing: one frame period per frame step, counted in 1/65536 ms so that the fraction of a
// millisecond carries from frame to frame; late frames may make the next frame skip drawing.
#pragma once
#include <atomic>
#include <cstdint>

struct FrameClockRecord {
  int32_t frames_per_second = 60;       // set by the frame-rate command
  int32_t frame_skip = 1;               // low byte: late frames may skip the next frame's drawing
  uint32_t accumulator = 0;             // 16.16 ms; the low 16 bits carry the fraction
  std::atomic<uint32_t> base_time{0};   // start of the current frame period (ms clock)
  std::atomic<uint32_t> frame_time{0};  // this frame's time, read by the input step
  // Per-second statistics: frame steps and drawn frames of the current second, when it began, and the
  // counts of the last whole second.
  uint32_t second_frames = 0, second_drawn = 0;
  uint32_t second_start = 0;
  uint32_t last_second_frames = 0, last_second_drawn = 0;
};
extern FrameClockRecord FrameClock;

// A lateness of this much or more is forgiven rather than made up by skipping.
constexpr uint32_t kForgivenLagMs = 250;

// Sleeps to the end of the frame period. Returns 1 when the next frame should skip composition and
// presentation (this frame ended at least three periods late, less than kForgivenLagMs, and frame
// skipping is on), else 0.
uint8_t WaitFrameTiming();

// Sets the frame rate (below 1 counts as 1) and starts a new second of statistics now.
void SetFramesPerSecond(int32_t rate);
// Counts one frame step (and whether it drew) into the statistics; a second that is over moves into
// the last-second counts.
void CountFrame(bool drawn);

// Restarts the period at the current time, so that time spent loading never counts as lateness.
void ResetPacingBaseTime();

// Back to 60 frames per second, skipping on, all times 0 (tests).
void ResetFrameClock();
