// The desktop's screen saver stays off while the game's main window is active and the scripts keep
// ScreenSaverSuppress on; a game built as a screen saver never holds it off.
#pragma once

// Whether the screen saver is to be held off now.
bool ScreenSaverToBeHeld();
// Holds the screen saver off or lets it go, as ScreenSaverToBeHeld says. GUI thread, once a pass.
void UpdateScreenSaverHold();
