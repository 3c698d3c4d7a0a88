// The demo game: a picture background, a soft light drawn with the additive blend mode that bounces
// about (steered with the arrow keys), a translucent panel, music, a chime on Space, S to save the
// number of saves, P to keep a picture, H to open the manual, Esc to end.
// With a number as its first argument it ends itself after that many seconds.
#pragma once
#include <string>

#include "support/writer/game_writer.h"

namespace demo {

// Variables the demo's script keeps.
constexpr uint16_t kFrameVar = 1000, kLimitVar = 1001, kXVar = 1002, kYVar = 1003, kDxVar = 1004, kDyVar = 1005,
                   kSavesVar = 1006, kIntroPlayingVar = 1007;
// Where the light may go (its top left), so that the panel and the right of the picture stay clear.
constexpr int32_t kBallMaxX = 400, kBallMaxY = 320;
constexpr const char* kTitle = "Kestrix Demo";
// The intro movie played before the title, a loose file beside the pack (movies are never packed).
constexpr const char* kIntroMovie = "demo_intro.y4m";
// The manual the H key opens, a loose page beside the pack that the desktop's viewer shows.
constexpr const char* kManualPage = "manual.html";
// The manual's text.
std::string ManualPage();
// The save file the S key writes (entry 1: the number of saves so far).
constexpr const char* kSaveFile = "demo";

// `frame_thread`: the frame steps run on a thread of their own.
kxw::GameSpec DemoGame(bool frame_thread);
// Writes the game into `folder` as one pack, demo.kxp. False when it cannot be written.
bool WriteDemo(const std::string& folder, bool frame_thread, bool gpu = false);

}  // namespace demo
