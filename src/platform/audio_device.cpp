/*
 * Mixes PCM buffers in software into interleaved stereo floats. Every created buffer sits in a
 * linked list, and AudioMixFrames walks it, adding the playing ones through MixBuffer, which
 * resamples by linear interpolation and applies the gains. The buffer calls only change state that
 * the next mix picks up, all under g_mixer_lock. Opening and closing the output device is
 * separate, with its own lock and a replaceable backend that defaults to one doing nothing.
 */
#include "platform/audio_device.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

// data holds exactly `blocks` sample blocks, and `block` stays below that count. Size, format and
// data pointer are fixed after creation, so they can be read without the lock; the rest changes
// under it.
struct AudioBuffer {
  AudioBuffer* prev;
  AudioBuffer* next;
  AudioFormat format;
  uint8_t* data;
  uint32_t size;
  uint32_t blocks;
  uint32_t block;     // play position in whole blocks
  uint32_t fraction;  // 32.32 position between `block` and the next one
  uint64_t step;      // 32.32 source blocks per output frame
  bool playing;
  bool looping;
  float gain_left;
  float gain_right;
  int32_t level;
  int32_t pan;
};

namespace {

std::mutex g_mixer_lock;
AudioBuffer* g_buffers = nullptr;  // every live buffer, under the mixer lock

int NullOpen(void*) { return 0; }
void NullClose(void*) {}
// Opening it succeeds, so callers work without any real device.
const AudioDeviceBackend kNullDevice = {NullOpen, NullClose, nullptr};
std::atomic<const AudioDeviceBackend*> g_backend{&kNullDevice};
const AudioDeviceBackend* g_open_backend = nullptr;  // the backend that was opened, under g_open_lock
std::mutex g_open_lock;

// Levels are hundredths of a decibel: -600 gives 10^-0.3, about 0.5. The bottom value is made true
// silence instead of a tiny gain.
float LevelGain(int32_t level) {
  if (level <= -10000) return 0.0f;
  if (level >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, level / 2000.0));
}

void UpdateGains(AudioBuffer* b) {
  const float gain = LevelGain(b->level);
  b->gain_left = gain;
  b->gain_right = gain;
  // Pan attenuates only the side it turns away from.
  if (b->pan < 0) b->gain_right *= LevelGain(b->pan);
  if (b->pan > 0) b->gain_left *= LevelGain(-b->pan);
}

// Widened before the shift, or the high bits would be lost. A rate equal to kAudioMixRate gives 1
// << 32, one block per frame; half of it gives 1 << 31.
uint64_t StepFor(uint32_t hz) { return (static_cast<uint64_t>(hz) << 32) / kAudioMixRate; }

// 8-bit samples are unsigned around 128, 16-bit ones signed; both end up in -1..1. Channel 1 may
// be asked for only when the buffer is stereo.
float SampleAt(const AudioBuffer* b, uint32_t block, int channel) {
  const uint8_t* p = b->data + static_cast<size_t>(block) * b->format.block_align;
  if (b->format.bits_per_sample == 8) return (static_cast<float>(p[channel]) - 128.0f) / 128.0f;
  int16_t s;
  std::memcpy(&s, p + channel * 2, 2);
  return static_cast<float>(s) / 32768.0f;
}

// Adds one buffer's next `frames` frames to `out`.
void MixBuffer(AudioBuffer* b, float* out, uint32_t frames) {
  // Runs with the mixer lock held and stops early when a buffer that doesn't loop reaches its end.
  const bool stereo = b->format.channels == 2;
  const uint32_t step_blocks = static_cast<uint32_t>(b->step >> 32);
  const uint32_t step_fraction = static_cast<uint32_t>(b->step);
  for (uint32_t i = 0; i < frames && b->playing; ++i) {
    // The last block blends into block 0 when looping; otherwise it has no successor and holds its
    // own value.
    uint32_t next = b->block + 1;
    bool has_next = true;
    if (next >= b->blocks) {
      next = 0;
      has_next = b->looping;
    }
    const float t = static_cast<float>(b->fraction) * (1.0f / 4294967296.0f);
    float left = SampleAt(b, b->block, 0);
    float right = stereo ? SampleAt(b, b->block, 1) : left;
    if (b->fraction != 0) {
      const float next_left = has_next ? SampleAt(b, next, 0) : left;
      const float next_right = has_next ? (stereo ? SampleAt(b, next, 1) : next_left) : right;
      left += (next_left - left) * t;
      right += (next_right - right) * t;
    }
    out[2 * i] += left * b->gain_left;
    out[2 * i + 1] += right * b->gain_right;
    // The fraction's overflow carries into the block number. At a step of 1.5 the positions are 0,
    // 1.5 and 3: the second advance adds 0.5 to 0.5, so block 1 moves on by 1 plus a carry of 1.
    const uint64_t fraction = static_cast<uint64_t>(b->fraction) + step_fraction;
    b->fraction = static_cast<uint32_t>(fraction);
    uint64_t block = static_cast<uint64_t>(b->block) + step_blocks + (fraction >> 32);
    if (block >= b->blocks) {
      if (b->looping) {
        // A modulo, since one step can pass a short buffer more than once: with 3 blocks, position
        // 7 becomes 1.
        block %= b->blocks;
      } else {
        // Rewound at the end, so the next play starts from the beginning.
        block = 0;
        b->fraction = 0;
        b->playing = false;
      }
    }
    b->block = static_cast<uint32_t>(block);
  }
}

}  // namespace

bool AudioFormatAccepted(const AudioFormat* f) {
  if (f->format_tag != 1) return false;
  if (f->channels < 1 || f->channels > 2) return false;
  if (f->bits_per_sample != 8 && f->bits_per_sample != 16) return false;
  // SampleAt finds channels by this layout, so 16-bit stereo must have exactly 4 bytes per block.
  if (f->block_align != f->channels * f->bits_per_sample / 8) return false;
  return f->samples_per_sec >= 100 && f->samples_per_sec <= 200000;
}

int AudioDeviceOpen() {
  std::lock_guard<std::mutex> g(g_open_lock);
  // Opens aren't counted: a second one does nothing, and a single close ends them all.
  if (g_open_backend) return 0;
  const AudioDeviceBackend* backend = g_backend.load(std::memory_order_acquire);
  if (backend->open(backend->ctx) != 0) return -1;
  g_open_backend = backend;
  return 0;
}

void AudioDeviceClose() {
  std::lock_guard<std::mutex> g(g_open_lock);
  if (!g_open_backend) return;
  // Closes the backend that was opened, even if another has been set since.
  g_open_backend->close(g_open_backend->ctx);
  g_open_backend = nullptr;
}

// Takes effect at the next open. Only the pointer is kept, so the backend must outlive its use.
void SetAudioDeviceBackend(const AudioDeviceBackend* backend) {
  g_backend.store(backend ? backend : &kNullDevice, std::memory_order_release);
}

int AudioBufferCreate(const AudioFormat* format, uint32_t size, AudioBuffer** out) {
  *out = nullptr;
  if (!format || !AudioFormatAccepted(format) || size == 0 || size % format->block_align != 0) return -1;
  // Zeroed memory means stopped, at position 0, with full volume and centred pan.
  auto* b = static_cast<AudioBuffer*>(std::calloc(1, sizeof(AudioBuffer)));
  if (!b) return -1;
  b->data = static_cast<uint8_t*>(std::malloc(size));
  if (!b->data) {
    std::free(b);
    return -1;
  }
  // Silence of 8-bit PCM is the middle value.
  std::memset(b->data, format->bits_per_sample == 8 ? 0x80 : 0, size);
  b->format = *format;
  b->size = size;
  b->blocks = size / format->block_align;
  b->step = StepFor(format->samples_per_sec);
  UpdateGains(b);
  // Linked only once complete, so the mixer never meets a half-built buffer.
  std::lock_guard<std::mutex> g(g_mixer_lock);
  b->next = g_buffers;
  if (g_buffers) g_buffers->prev = b;
  g_buffers = b;
  *out = b;
  return 0;
}

void AudioBufferRelease(AudioBuffer* b) {
  if (!b) return;
  {
    std::lock_guard<std::mutex> g(g_mixer_lock);
    if (b->prev) b->prev->next = b->next;
    if (b->next) b->next->prev = b->prev;
    if (g_buffers == b) g_buffers = b->next;
  }
  // Freed after unlinking: a mix holds the lock throughout, so none can still be reading this
  // buffer.
  std::free(b->data);
  std::free(b);
}

int AudioBufferWrite(AudioBuffer* b, uint32_t offset, const void* data, uint32_t length) {
  if (!b || offset >= b->size || length > b->size) return -1;
  std::lock_guard<std::mutex> g(g_mixer_lock);
  // Writes wrap around the end: with size 8, offset 6 and length 4, two bytes go to 6..7 and two
  // to 0..1.
  const uint32_t first = length < b->size - offset ? length : b->size - offset;
  std::memcpy(b->data + offset, data, first);
  if (first < length) std::memcpy(b->data, static_cast<const uint8_t*>(data) + first, length - first);
  return 0;
}

int AudioBufferPlay(AudioBuffer* b, bool looping) {
  if (!b) return -1;
  std::lock_guard<std::mutex> g(g_mixer_lock);
  // The position is left alone, so a stopped buffer resumes where it was.
  b->playing = true;
  b->looping = looping;
  return 0;
}

int AudioBufferStop(AudioBuffer* b) {
  if (!b) return -1;
  std::lock_guard<std::mutex> g(g_mixer_lock);
  b->playing = false;
  return 0;
}

int AudioBufferGetPosition(AudioBuffer* b, uint32_t* play_cursor, uint32_t* write_cursor) {
  if (!b) return -1;
  std::lock_guard<std::mutex> g(g_mixer_lock);
  // Byte offset of the current whole block; the fraction is dropped and both cursors get the same
  // value.
  const uint32_t at = b->block * b->format.block_align;
  if (play_cursor) *play_cursor = at;
  if (write_cursor) *write_cursor = at;
  return 0;
}

int AudioBufferSetVolume(AudioBuffer* b, int32_t level) {
  if (!b) return -1;
  std::lock_guard<std::mutex> g(g_mixer_lock);
  b->level = level < -10000 ? -10000 : (level > 0 ? 0 : level);
  UpdateGains(b);
  return 0;
}

int AudioBufferSetPan(AudioBuffer* b, int32_t level) {
  if (!b) return -1;
  std::lock_guard<std::mutex> g(g_mixer_lock);
  b->pan = level < -10000 ? -10000 : (level > 10000 ? 10000 : level);
  UpdateGains(b);
  return 0;
}

int AudioBufferSetFrequency(AudioBuffer* b, uint32_t hz) {
  if (!b || hz < 100 || hz > 200000) return -1;
  std::lock_guard<std::mutex> g(g_mixer_lock);
  // Only the speed changes; the position and the stored format stay.
  b->step = StepFor(hz);
  return 0;
}

int AudioBufferPlaying(AudioBuffer* b) {
  if (!b) return 0;
  std::lock_guard<std::mutex> g(g_mixer_lock);
  return b->playing ? 1 : 0;
}

void AudioMixFrames(float* out, uint32_t frames) {
  std::memset(out, 0, sizeof(float) * 2 * frames);
  std::lock_guard<std::mutex> g(g_mixer_lock);
  for (AudioBuffer* b = g_buffers; b; b = b->next) {
    if (b->playing) MixBuffer(b, out, frames);
  }
  // Limited after all buffers are added, so loud ones can still cancel each other out before the
  // cut.
  for (uint32_t i = 0; i < 2 * frames; ++i) {
    if (out[i] > 1.0f) out[i] = 1.0f;
    if (out[i] < -1.0f) out[i] = -1.0f;
  }
}
