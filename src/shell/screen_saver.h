// A game built as a screen saver (a preview picture in the appended data) answers the screen-saver
// command line before the engine starts: the about box, the preview inside another program's window,
// the password request (nothing to do), or the game.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum class ScreenSaverRequest : uint8_t { kRunGame, kAbout, kPreview, kEnd };
// What the arguments after the program name ask for; `parent` takes the preview's window.
ScreenSaverRequest ClassifyScreenSaverArgs(int argc, const char* const* argv, uint64_t* parent);
// By the arguments after the program name: none or "/c" shows the about box; "/p <window>" runs the
// preview; "/a <x>" ends at once; anything else starts the engine. Switches take '/' or '-' and the
// letter in either case. Non-zero when the run was dealt with (the process then ends with 0).
int8_t HandleScreenSaverArgs(int argc, char** argv);
// Runs the preview inside window `parent` until that window is gone. 0, or 1 when no preview window
// could be made.
int32_t CreateScreenSaverPreview(uint64_t parent);
// The preview picture as the program file holds it, or empty when it cannot be read (no trailer, a
// size beyond the file, no memory).
std::vector<uint8_t> LoadEmbeddedBitmap();

struct PreviewPixels {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bgra;  // rows top-down
};
// The preview picture's pixels: a 24-bit uncompressed BMP whose padded rows lie inside `size` bytes
// from byte 54. false (nothing shown: the preview stays black) for anything else.
bool DecodePreviewPicture(const uint8_t* data, size_t size, PreviewPixels* out);
