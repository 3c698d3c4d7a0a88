// Cursors and tray icons made from a CG's picture.
#pragma once
#include <cstdint>

struct ObjectTreeNode;
struct CgRecord;

// Makes the main window's cursor from the CG of `node` (its own size), with the hot spot clamped into
// the picture. A CG without pixels or a cursor the window system refuses shows a box and leaves the
// cursor as it was. true when the cursor was made.
bool CreateCursorFromCg(ObjectTreeNode* node, int32_t hot_x, int32_t hot_y);

// The texts of the failure boxes ("CURSOR ..." or "ICON ..." and what failed).
void ShowPictureFailureBox(const char* what, bool icon_stage);

// Finds a CG by a path resolved against the CG tree's current folder: folders on the way must exist
// (100230), the last component is any child of that name. -1 when the path cannot be resolved, 0
// otherwise (`*node` null when not found).
int FindCgForHostPicture(const char* path, ObjectTreeNode** node);
