// Start-up's step for the development layout: the compiler link, and the project folder it gives.
#pragma once

// Runs the game's compiler (system/KXCom/kxcom in the game folder, else the pass-through kxcom beside
// the engine) and makes the folder it names the project folder. 0, or non-zero when start-up ends.
int RunCompilerLink();
