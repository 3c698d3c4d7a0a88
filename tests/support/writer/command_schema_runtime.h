// Command schema rows of the runtime commands: save data, math, depth projection, array editing and
// variable information.
#pragma once
#include <cstdint>
#include <vector>

#include "support/writer/command_schema.h"

namespace kxw {

namespace cmd {
inline constexpr uint8_t kSaveDataLoad = 40;
inline constexpr uint8_t kMath = 46;
inline constexpr uint8_t kDepthProjection = 47;
inline constexpr uint8_t kSaveDataSave = 69;
inline constexpr uint8_t kSaveBuffersFree = 70;
inline constexpr uint8_t kArrayEdit = 84;
inline constexpr uint8_t kVarInfo = 85;
}  // namespace cmd

// Keyword ids of the runtime commands.
namespace kw {
// Save and load: file name, entry number (1..1024), variable reference, CG path.
inline constexpr uint8_t kSaveFile = 0, kSaveEntry = 1, kSaveVar = 2, kSaveCg = 3;
// Math: destination, raw operands a and b, the CRC text, then the functions.
inline constexpr uint8_t kMathDest = 0, kMathA = 1, kMathB = 2, kMathText = 3, kMathSin = 4, kMathAsin = 5,
                         kMathSinh = 6, kMathCos = 7, kMathAcos = 8, kMathCosh = 9, kMathTan = 10, kMathAtan = 11,
                         kMathAtan2 = 12, kMathTanh = 13, kMathSqrt = 14, kMathAbs = 15, kMathExp = 16, kMathLog = 17,
                         kMathLog10 = 18, kMathPow = 19, kMathRandom = 20, kMathCrc = 21;
// Array edit.
inline constexpr uint8_t kArrA = 0, kArrB = 1, kArrDeleteChars = 2, kArrExtract = 3, kArrStart = 4, kArrCount = 5,
                         kArrNumber = 6, kArrUpper = 7, kArrUpperCp932 = 8, kArrLower = 9, kArrLowerCp932 = 10,
                         kArrFullWidth = 11, kArrHalfWidth = 12, kArrResize = 13, kArrInsert = 14, kArrErase = 15;
// Variable information.
inline constexpr uint8_t kInfoVar = 0, kInfoDest = 1, kInfoType = 2, kInfoFirstChar = 3, kInfoDims = 4, kInfoDim1 = 5,
                         kInfoChars = 13, kInfoSearch = 14, kInfoIntNeedle = 15, kInfoFloatNeedle = 16,
                         kInfoTextNeedle = 17, kInfoStart = 18;
}  // namespace kw

// Sets the names and keywords of the runtime command slots in `schema` (100 entries).
void AddRuntimeCommands(std::vector<CommandSpec>* schema);

}  // namespace kxw
