// Command schema rows of the sound commands: sound, sound delete and sound information.
#pragma once
#include <cstdint>
#include <vector>

#include "support/writer/command_schema.h"

namespace kxw {

namespace cmd {
inline constexpr uint8_t kSound = 72;
inline constexpr uint8_t kSoundDelete = 73;
inline constexpr uint8_t kSoundGetInfo = 74;
}  // namespace cmd

// Keyword ids of the sound commands.
namespace kw {
inline constexpr uint8_t kSoundPath = 0, kSoundAudible = 1, kSoundFile = 2, kSoundPlay = 3, kSoundPause = 4,
                         kSoundFade = 5, kSoundStart = 6, kSoundLoopStart = 7, kSoundLoopEnd = 8, kSoundLoops = 9,
                         kSoundVolume = 10, kSoundPan = 11, kSoundSpeed = 12;
// Sound information: the path, the queries 1..21 and the result variable.
inline constexpr uint8_t kInfoSoundLoaded = 1, kInfoSoundAudible = 2, kInfoSoundPlaying = 3, kInfoSoundPaused = 4,
                         kInfoSoundVolume = 5, kInfoSoundPan = 6, kInfoSoundSpeed = 7, kInfoSoundFile = 8,
                         kInfoSoundType = 9, kInfoSoundStart = 10, kInfoSoundLoopStart = 11, kInfoSoundLoopEnd = 12,
                         kInfoSoundLoops = 13, kInfoSoundPasses = 14, kInfoSoundPosition = 15, kInfoSoundLength = 16,
                         kInfoSoundChannels = 17, kInfoSoundBits = 18, kInfoSoundRate = 19,
                         kInfoSoundBytesPerSecond = 20, kInfoSoundBytesPerSecond2 = 21, kInfoSoundResult = 22;
}  // namespace kw

// Sets the names and keywords of the sound command slots in `schema` (100 entries).
void AddSoundCommands(std::vector<CommandSpec>* schema);

}  // namespace kxw
