// Values that the game's compiler and packer share with the engine. The writer in tests/support
// uses the same header, so both sides always agree.
#pragma once
#include <cstdint>

// Pairs of PackNameLengthMap entries swapped after the identity.
struct ByteSwapPair {
  uint8_t a, b;
};
inline constexpr ByteSwapPair kPackNameLengthSwaps[] = {
    {3, 200}, {17, 91}, {42, 128}, {5, 250}, {64, 77}, {100, 13}, {31, 222}, {8, 144},
};

// The text whose CRC-32, most significant byte first, is the compiled-script section key.
inline constexpr char kScriptSectionKeyText[] = "Kestrix script section key 1";

// The appended-data trailer's own-size value is the end of the ELF image (section header table end).

// The settings tool, started by "/kxcfg": a helper of the engine's, beside its executable.
inline constexpr char kSettingsToolProgram[] = "kxcfg-tool";
// The compiler program of the development layout (relative to the game's folder), and the engine's
// pass-through compiler beside its executable that stands in when the game has none.
inline constexpr char kCompilerProgram[] = "system/KXCom/kxcom";
inline constexpr char kPassThroughCompiler[] = "kxcom";

// The frame-set scramble: byte i of a frame is XORed with this function of i.
inline constexpr uint8_t FrameSetScrambleByte(uint32_t i) {
  return static_cast<uint8_t>((i * 0x9Du + 0x5Bu) ^ (i >> 8));
}
