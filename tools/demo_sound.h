// The demo's sound: a looping Ogg tune that starts with the demo and a short chime on the space key,
// both made here.
#pragma once
#include <cstdint>
#include <vector>

#include "support/writer/pack_writer.h"
#include "support/writer/script_writer.h"

namespace demo {

// Starts the music (before the demo's loop).
void StartMusic(kxw::ScriptWriter& s);
// Plays the chime when the space key was just pressed (inside the loop); `key_counter_var` is the
// key table's frame-counter array.
void ChimeOnSpace(kxw::ScriptWriter& s, uint16_t key_counter_var);
// The sound files for the pack; empty when they cannot be made.
std::vector<kxw::PackEntrySpec> SoundEntries();

}  // namespace demo
