// Showing the game windows' composed pictures on the CPU path: 1:1 from the root CG's pixels, scaled
// into the screen buffer first, or stretched by the window system, with the main window's picture
// centred in full screen and when maximised; a window whose picture is hidden is blacked out once.
#pragma once
#include <cstdint>
#include <mutex>

struct WindowRecord;
struct CgRecord;

// Presentation, the screen buffer and the draw size are used by one thread at a time: the frame step
// presents, while a repaint or a size change may come from the GUI thread.
extern std::mutex PresentationLock;

// Shows window `record`'s picture when its root CG needs it. Returns the stop flag.
int8_t PresentWindow(WindowRecord* record);
// Shows root CG `root`'s picture in window `record` now (nothing while the stop flag is set, with an
// empty update rectangle or an empty draw size).
void PresentWindowImage(WindowRecord* record, CgRecord* root);
