// Command schema rows of the CG operate command and the frame-set commands.
#pragma once
#include <cstdint>
#include <vector>

#include "support/writer/command_schema.h"

namespace kxw {

namespace cmd {
inline constexpr uint8_t kCgOperate = 2;
inline constexpr uint8_t kFrameSetShow = 92;
inline constexpr uint8_t kFrameSetFree = 93;
inline constexpr uint8_t kFrameSetInfo = 94;
}  // namespace cmd

// Keyword ids of the CG operate command and the frame-set commands.
namespace kw {
inline constexpr uint8_t kOpPath = 0, kOpOutput = 1, kOpThird = 2, kOpParam = 4, kOpText = 5, kOpLeft = 6, kOpTop = 7,
                         kOpRight = 8, kOpBottom = 9, kOpWidth = 10, kOpHeight = 11, kOpLeft100 = 12, kOpTop100 = 13,
                         kOpRight100 = 14, kOpBottom100 = 15, kOpWidth100 = 16, kOpHeight100 = 17, kOpScaleNearest = 18,
                         kOpScale20 = 19, kOpScale30 = 20, kOpScale40 = 21, kOpScale50 = 22, kOpRotate = 23,
                         kOpSaturation = 25, kOpColorBalance = 26, kOpSepia = 27, kOpDraw = 28, kOpDraw2 = 29,
                         kOpCrossfade = 30, kOpDraw4 = 31, kOpDraw5 = 32, kOpCrop = 33, kOpCanvas = 34,
                         kOpBrightness = 35, kOpThreshold = 36, kOpFlip = 37, kOpMirror = 38, kOpMosaic = 39,
                         kOpBlur = 40, kOpShuffle = 41, kOpNegative = 42, kOpFillColour = 43, kOpFillAlpha = 44,
                         kOpFillPixel = 45, kOpTextSlot = 46, kOpDrawText = 47, kOpCopyAll = 48, kOpCopy = 49,
                         kOpSwap = 50, kOpSwapAll = 51, kOpSprite = 52;
inline constexpr uint8_t kFramePath = 0, kFrameFile = 1, kFrameNumber = 2;
inline constexpr uint8_t kFrameInfoResult = 0, kFrameInfoCount = 1, kFrameInfoA = 2, kFrameInfoB = 3, kFrameInfoC = 4;
}  // namespace kw

// Sets the names and keywords of the operate and frame-set slots in `schema` (100 entries).
void AddCgOperateCommands(std::vector<CommandSpec>* schema);

}  // namespace kxw
