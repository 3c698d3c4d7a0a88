// Ogg Vorbis images through libvorbisfile, read from the channel's in-memory file image. The PCM
// position is what stays between fills; the fill's decoder is kept open while it stands there.
#pragma once
#include <vorbis/vorbisfile.h>

#include <cstdint>

#include "sound/sound_channel.h"

// Opens a decoder over the channel's image (read position 0): the library's result (0, or negative).
// The kept decoder is closed first, since both would read through the one read position.
int OggOpenDecoder(SoundChannel* c, OggVorbis_File* vf);
// The fill's decoder at the channel's PCM position: the kept one when it stands there, else one opened
// (and kept) and sought. Null with *error -3010 (open failed) or -3020 (seek failed).
OggVorbis_File* OggFillDecoder(SoundChannel* c, int32_t* error);
// Closes the kept decoder, if any.
void OggDropDecoder(SoundChannel* c);
// Opens the channel's image as Ogg: format, length, loop end, buffers. 0, -1030 not Ogg Vorbis, -1040
// not seekable, -1045 more than one logical stream, -1050 no stream information, or -1060..-1120.
int32_t OpenOggChannel(SoundChannel* c);
// Seeks an open decoder to `ms` (0 or more) and keeps its PCM position. 0 or -2020.
int32_t OggSeekMs(SoundChannel* c, OggVorbis_File* vf, int64_t ms);
// Decodes up to `length` bytes of 16-bit little-endian PCM into `out`: the bytes, 0 at the end, or the
// library's negative result.
int32_t OggReadPiece(OggVorbis_File* vf, uint8_t* out, int32_t length);
