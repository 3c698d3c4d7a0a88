// Command schema rows of the movie and Flash commands.
#pragma once
#include <cstdint>
#include <vector>

#include "support/writer/command_schema.h"

namespace kxw {

namespace cmd {
inline constexpr uint8_t kFlashOpen = 17;
inline constexpr uint8_t kFlashClose = 18;
inline constexpr uint8_t kFlashGetInfo = 19;
inline constexpr uint8_t kMovie = 56;
inline constexpr uint8_t kMovieStop = 57;
inline constexpr uint8_t kMovieGetInfo = 58;
}  // namespace cmd

// Keyword ids of the movie and Flash commands.
namespace kw {
inline constexpr uint8_t kMoviePath = 0, kMoviePlay = 1, kMovieX = 2, kMovieY = 3, kMovieWidth = 4, kMovieHeight = 5,
                         kMovieVolume = 6;
inline constexpr uint8_t kMovieInfoPlaying = 0, kMovieInfoX = 1, kMovieInfoY = 2, kMovieInfoWidth = 3,
                         kMovieInfoHeight = 4, kMovieInfoVolume = 5, kMovieInfoResult = 6;
inline constexpr uint8_t kFlashPath = 0, kFlashOpenNow = 1, kFlashX = 2, kFlashY = 3, kFlashWidth = 4, kFlashHeight = 5,
                         kFlashValue = 6;
inline constexpr uint8_t kFlashInfoPlaying = 0, kFlashInfoVariable = 1, kFlashInfoX = 2, kFlashInfoY = 3,
                         kFlashInfoWidth = 4, kFlashInfoHeight = 5, kFlashInfoFrame = 6, kFlashInfoValue = 7,
                         kFlashInfoTotal = 8, kFlashInfoResult = 9;
}  // namespace kw

// Sets the names and keywords of the movie and Flash command slots in `schema` (100 entries).
void AddMediaCommands(std::vector<CommandSpec>* schema);

}  // namespace kxw
