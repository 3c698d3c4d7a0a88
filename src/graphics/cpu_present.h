// Showing the game windows' composed pictures on the CPU path: 1:1 from the root CG's pixels, scaled
// into the screen buffer first, or stretched by the window system, with the main window's picture
// centred in full screen and when maximised.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

struct CgRecord;
struct ObjectTreeNode;

// Presentation, the screen buffer and the draw size are used by one thread at a time: the frame step
// presents, while a repaint or a size change may come from the GUI thread.
extern std::mutex PresentationLock;

// 1 when the game windows may show a root CG's pixels, or the screen buffer scaled from them, in place
// rather than a copy: the roots are composed and presented on the GUI thread (no frame thread), so a
// repaint never reads a picture half drawn. Both buffers are handed back (PresentPixelsGone) before
// they are freed or moved.
extern std::atomic<uint8_t> PresentRootsInPlace;

// Shows root CG `root`'s picture in game window `window` (0 the main window) now (nothing while the
// stop flag is set, with an empty update rectangle or an empty draw size). `identity` tells one window
// from a later one in the same slot (null: unknown, the whole picture is shown). `fullscreen` and
// `maximised` tell how the main window stands.
void PresentWindowImage(int32_t window, const void* identity, CgRecord* root, bool fullscreen, bool maximised);
// Composes root CG `folder` of game window `window` (ComposeCgFolder's result). When the window shows
// the root's previous picture 1:1 in place and no earlier change of it waits to be shown, the window
// shows the change at once: each band of rows goes to it as soon as it is drawn, still in the cache,
// and presenting the root afterwards has nothing to add. Arguments as for PresentWindowImage.
int8_t ComposeWindowRoot(int32_t window, const void* identity, ObjectTreeNode* folder, bool fullscreen, bool maximised);
// The window no longer shows what it was last given (blacked out, destroyed): the next presentation
// shows the whole picture.
void ForgetShownPicture(int32_t window);
