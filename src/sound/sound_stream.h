// Streaming: loading a sound file's image into a channel, opening it as Ogg or WAV, seeking in
// milliseconds, filling one half of the two-second buffer (carry, lead-in silence and the decoder's
// loops), the per-cycle refill, and the load and stop requests. Sound thread, under the sound lock.
#pragma once
#include <cstdint>

#include "sound/sound_channel.h"

// Allocates the carry and staging buffers and creates the device buffer, with the opener's codes for
// carry exists, carry allocation, staging exists, staging allocation and buffer creation. 0 or a code.
int32_t OpenStreamBuffers(SoundChannel* c, int32_t carry_exists, int32_t carry_alloc, int32_t staging_exists,
                          int32_t staging_alloc, int32_t create_failed);

// Reads the channel's file (or the built-in silent sound for the keep-alive order key) whole, then
// opens it. 0, -1010 (an image is still held), -1020 (unreadable) or an open code.
int32_t SoundLoadFileImage(SoundChannel* c, int64_t order_key);
// Opens the image by source type (nothing while sound is off). 0 or an error.
int32_t SoundChannelOpen(SoundChannel* c);
// Seeks to the start position `ms` for a start or resume. 0 or an error.
int32_t SoundSeekStart(SoundChannel* c, int64_t ms);
// Fills the half at the write offset. 0 or an error.
int32_t SoundFillHalf(SoundChannel* c);
// The refill of every channel in the sibling list from `first` (folders' children after them).
int32_t SoundRefillBuffers(ObjectTreeNode* first);

// Request handlers: load (type 1) and stop (type 14).
int32_t SoundReqLoad(uint32_t entry);
int32_t SoundReqStop(uint32_t entry);
