// Showing the game windows' composed pictures on the CPU path: 1:1 from the root CG's pixels, scaled
// into the screen buffer first, or stretched by the window system, with the main window's picture
// centred in full screen and when maximised.
#pragma once
#include <cstdint>
#include <mutex>

struct CgRecord;

// Presentation, the screen buffer and the draw size are used by one thread at a time: the frame step
// presents, while a repaint or a size change may come from the GUI thread.
extern std::mutex PresentationLock;

// Shows root CG `root`'s picture in game window `window` (0 the main window) now (nothing while the
// stop flag is set, with an empty update rectangle or an empty draw size). `fullscreen` and
// `maximised` tell how the main window stands.
void PresentWindowImage(int32_t window, CgRecord* root, bool fullscreen, bool maximised);
