// Registration of the movie and Flash commands, and what the shell calls for them.
#pragma once

// Puts the movie and Flash handlers into the command table and takes the media library's movie ends.
void RegisterMediaCommands();
// The main window's picture changed size or place: the movie and Flash windows follow.
void FitMediaWindows();
// Shutdown: the movie released and closed, the Flash control released and its window destroyed.
void ReleaseMoviesAtShutdown();
void ReleaseFlashAtShutdown();
