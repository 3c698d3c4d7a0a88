// The demo's message window: a script thread of its own types the instructions (a Japanese page and
// an English page) into a text layer over the panel, each page waiting for a click or Enter.
#pragma once
#include <cstdint>
#include <vector>

#include "demo_pictures.h"
#include "support/writer/script_writer.h"

namespace demo {

// Where the text layer lies: inside the panel, below its top line.
constexpr int32_t kTextX = 16, kTextY = kPanelY + 6, kTextW = 600, kTextH = 56;

// Creates the text layer and starts the text thread (in the main script's start-up part).
void StartMessageWindow(kxw::ScriptWriter& s);
// The text thread's code, at its own label (after the main script's end).
void WriteMessageThread(kxw::ScriptWriter& s);
// The text layer's picture: transparent.
std::vector<uint8_t> TextLayerPng();

}  // namespace demo
