// Command schema rows of the CG commands: set, delete and information.
#pragma once
#include <cstdint>
#include <vector>

#include "support/writer/command_schema.h"

namespace kxw {

namespace cmd {
inline constexpr uint8_t kCgSet = 1;
inline constexpr uint8_t kCgDelete = 3;
inline constexpr uint8_t kCgGetInfo = 4;
}  // namespace cmd

// Keyword ids of the CG commands.
namespace kw {
// CG set.
inline constexpr uint8_t kCgPath = 0, kCgVisible = 1, kCgOpacity = 2, kCgX = 3, kCgY = 4, kCgWidth = 5, kCgHeight = 6,
                         kCgOrder = 7, kCgAccepted = 12, kCgCapture = 13, kCgSprite14 = 14, kCgSprite18 = 18,
                         kCgSpriteX = 21, kCgSpriteY = 22, kCgSprite23 = 23, kCgSprite24 = 24, kCgSprite25 = 25,
                         kCgSpriteText = 26, kCgSprite27 = 27, kCgKeepBuffer = 28, kCgFile = 29, kCgShare = 30,
                         kCgMaskCg = 31, kCgMaskLevel = 33, kCgMaskPath = 34, kCgMaskSoftness = 35, kCgBlend = 36;
// CG information: the path, the queries 1..18, the result variable and the point.
inline constexpr uint8_t kInfoCgPath = 0, kInfoCgExists = 1, kInfoCgVisible = 2, kInfoCgOpacity = 3, kInfoCgX = 4,
                         kInfoCgY = 5, kInfoCgOrder = 6, kInfoCgMaskLevel = 8, kInfoCgMaskPath = 9,
                         kInfoCgMaskSoftness = 10, kInfoCgBlend = 11, kInfoCgWidth = 12, kInfoCgHeight = 13,
                         kInfoCgWindowColour = 14, kInfoCgWindowAlpha = 15, kInfoCgWindowPixel = 16,
                         kInfoCgPointColour = 17, kInfoCgOpaqueEdge = 18, kInfoCgResult = 19, kInfoCgPointX = 20,
                         kInfoCgPointY = 21;
}  // namespace kw

// Sets the names and keywords of the CG command slots in `schema` (100 entries).
void AddCgCommands(std::vector<CommandSpec>* schema);

}  // namespace kxw
