// Fonts for tests: a fixed face list and glyphs drawn by a rule instead of a rasteriser, so that
// text drawing can be checked pixel by pixel.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/fonts.h"

struct FakeFonts {
  // What the backend lists, in this order.
  std::vector<FontFaceEntry> faces;
  // The preferred Japanese face; empty: none.
  std::string preferred;
  // Open fails for every face while set.
  bool refuse_open = false;
  // Ink at (x, y) of a character drawn at cell height `height`. The default inks a block of
  // height x height for a two-byte character and height / 2 x height for a one-byte one, except
  // for spaces and control bytes.
  std::function<bool(const uint8_t* bytes, int32_t length, int32_t height, bool bold, int32_t x, int32_t y)> ink;
  int32_t opens = 0;   // successful opens
  int32_t closes = 0;  // closes
  int32_t draws = 0;   // characters drawn
  std::string last_open_name;
  int32_t last_open_height = 0;
  bool last_open_bold = false;
};

extern FakeFonts TheFakeFonts;

// The default face list: "FakeGothic" (fixed pitch, listed for the Japanese and the Western script)
// and "FakeProp" (proportional, Western).
std::vector<FontFaceEntry> DefaultFakeFaces();
FontFaceEntry FakeFace(const char* name, uint8_t script_flag, uint8_t pitch_flag);

// Installs the fake with the default faces and ink; RemoveFakeFonts restores the default (no fonts).
void InstallFakeFonts();
void RemoveFakeFonts();
