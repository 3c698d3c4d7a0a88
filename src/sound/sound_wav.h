// PCM WAV images: the RIFF walk that checks an image chunk by chunk, and opening a channel on one.
#pragma once
#include <cstdint>

#include "platform/audio_device.h"
#include "sound/sound_channel.h"

struct WavImageInfo {
  AudioFormat format;
  uint32_t data_offset;  // of the data chunk's bytes in the image
  uint32_t data_size;    // clamped to the image and rounded down to whole blocks
};

// Walks `image`: 0 and `info`, or the first failure's code: -10030 empty image, -10040 not "RIFF",
// -10050 not "WAVE", -10060 first chunk not "fmt ", -10070 no "data" chunk, -10200 not PCM, -10090 a
// format chunk under 14 bytes or a format with zero or inconsistent channels, rate or block align.
int32_t FindWavChunks(const uint8_t* image, uint32_t size, WavImageInfo* info);

// Opens the channel's file image as WAV: format, length, loop end, staging and carry buffers and the
// device buffer. 0 or a code of FindWavChunks or -10500..-10560.
int32_t OpenWavChannel(SoundChannel* channel);
// Positions the decoder at `ms` (already clamped to 0 or more): a whole block inside the data.
void WavSeekMs(SoundChannel* channel, int64_t ms);
// Copies up to `length` bytes of data from the decoder position into `out`; the bytes copied (0 at
// the end of the data).
int32_t WavReadPiece(SoundChannel* channel, uint8_t* out, int32_t length);
