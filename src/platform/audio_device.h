// The audio device: streaming buffer objects and the mixer that plays them.
//
// A buffer holds PCM in one format (1 or 2 channels, 8-bit unsigned or 16-bit signed, 100 to 200000
// samples a second). It is written at an offset with wrap-around and played once or looping. Its
// level is in hundredths of a decibel (gain 10^(L/2000); -10000 and below is silence), its pan
// attenuates only the opposite side, and its frequency resamples it by linear interpolation (a
// frequency equal to the device rate copies samples unchanged). The play cursor advances in whole
// blocks; the write cursor is where the mixer will read next, so anything from it on may be written.
//
// The mixer produces stereo 32-bit float frames at kAudioMixRate. A backend pulls them: SDL's audio
// device in the program, nothing by default (the null device), which tests step by exact frame
// counts with AudioMixFrames.
//
// One mixer lock guards every buffer; it is held only for one call or one mixed period. Callers that
// hold the sound lock take it after that one; the backend's callback takes only the mixer lock.
#pragma once
#include <cstdint>

constexpr uint32_t kAudioMixRate = 44100;

// The PCM format of a buffer (the fields of a WAVEFORMATEX).
struct AudioFormat {
  uint16_t format_tag;  // 1: PCM
  uint16_t channels;
  uint32_t samples_per_sec;
  uint32_t avg_bytes_per_sec;
  uint16_t block_align;
  uint16_t bits_per_sample;
};

struct AudioBuffer;

// Opens the device through the installed backend. 0 opened (or already open), -1 no device.
int AudioDeviceOpen();
// Closes the device; buffers still alive stay valid but are no longer pulled.
void AudioDeviceClose();

// True when a buffer can hold PCM of `format` (the limits above, a block of channels x bits / 8).
bool AudioFormatAccepted(const AudioFormat* format);
// Creates a stopped, zero-filled buffer of `size` bytes (a whole number of blocks). -1 when the format
// is refused or the size is 0 or not whole blocks, or memory is short.
int AudioBufferCreate(const AudioFormat* format, uint32_t size, AudioBuffer** out);
// Stops and frees a buffer (null is ignored).
void AudioBufferRelease(AudioBuffer* buffer);
// Copies `length` bytes to `offset`, continuing at 0 past the end. -1 when offset or length exceed the
// buffer's size.
int AudioBufferWrite(AudioBuffer* buffer, uint32_t offset, const void* data, uint32_t length);
// Plays from the play cursor; `looping` wraps at the end, else the buffer stops there.
int AudioBufferPlay(AudioBuffer* buffer, bool looping);
// Stops; the cursor stays where it is.
int AudioBufferStop(AudioBuffer* buffer);
int AudioBufferGetPosition(AudioBuffer* buffer, uint32_t* play_cursor, uint32_t* write_cursor);
// Level -10000..0 (outside values are clamped); pan -10000 (left) .. 10000 (right).
int AudioBufferSetVolume(AudioBuffer* buffer, int32_t level);
int AudioBufferSetPan(AudioBuffer* buffer, int32_t level);
// 100..200000 Hz, else -1.
int AudioBufferSetFrequency(AudioBuffer* buffer, uint32_t hz);
// The buffer's play state (tests and the movie code): 1 playing, 0 stopped.
int AudioBufferPlaying(AudioBuffer* buffer);

// Mixes `frames` stereo frames of every playing buffer into `out` (2 * frames floats, overwritten) and
// advances them. The backend's callback and tests call it.
void AudioMixFrames(float* out, uint32_t frames);

struct AudioDeviceBackend {
  // 0 when the device was opened and will pull frames with AudioMixFrames, -1 when none.
  int (*open)(void* ctx);
  void (*close)(void* ctx);
  void* ctx;
};

// Installs `backend`; null restores the null device (it opens and pulls nothing).
void SetAudioDeviceBackend(const AudioDeviceBackend* backend);
// SDL's audio (SDL_AUDIODRIVER chooses the driver: dummy, disk, pulse, alsa...).
const AudioDeviceBackend* SdlAudioDeviceBackend();
