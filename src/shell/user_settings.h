// The player's machine settings: kxcfg.dat in the game's folder, 32 little-endian u32 words written
// by the settings tool. The engine only reads it, once, before anything is created.
#pragma once
#include <cstdint>

#include "graphics/present_settings.h"
#include "script/commands/run_facts.h"
#include "sound/movie_state.h"  // MovieBackend: word 0

constexpr int kUserSettingsWords = 32;

// The globals the words set, with their defaults when the file is missing. Words 2 and 3 (AllowSse,
// AllowSse2), 7 (ScalingMode) and 8 (PixelShaderLevel, GpuInUse, CpuBilinear) set the drawing
// settings, word 10 UserSettingsWord10.
extern uint8_t WorkerMaximum;             // word 4: 0 gives 1, else 2 (default 2)
extern uint8_t DisplayModeSearch;         // word 6 = 0: 1, search the display modes (default 1)
extern uint8_t CaptionDoubleClickSwitch;  // word 9 (default 0)

// Texture settings of the GPU path, fixed whenever the file was read.
struct TextureSettingsRecord {
  uint8_t applied;            // 1 once the file was read
  int32_t format_code;        // 21: 32-bit A8R8G8B8
  int32_t device_option;      // 0
  int32_t filter_choice;      // 1: magnification and minification filter
  int32_t mip_filter_choice;  // 0
  int32_t path_switches;      // 0
};
extern TextureSettingsRecord TextureSettings;

// Reads kxcfg.dat from the program's folder and applies it. Always 0: a missing file is no error.
int LoadUserSettings();
// Applies the words of a file of `size` bytes (a short file reads as if the rest were 0).
void ApplyUserSettings(const uint8_t* data, uint32_t size);

// Restores every default (tests).
void ResetUserSettings();
