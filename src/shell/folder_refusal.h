// Game and project folders that would hand a game the player's own files: the root folder, the home
// folder or a folder above it, or a folder that holds the player's configuration, data or state
// folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_STATE_HOME). Both become write roots, so start-up
// refuses them before anything of the game runs.
#pragma once
#include <string>

// Why the folder `host_path` may be neither a game nor a project folder, as text for the player
// ("it holds the player's home folder /home/p"); empty when it may be one. Real paths are compared,
// so neither a link nor ".." hides a folder; a part that does not exist yet is taken as written.
std::string RefusedFolderReason(const std::string& host_path);

// Applies the refusal to HostPaths, with one line on stderr for each refused folder: a refused
// project folder gives way to the game folder; a refused game folder ends the start. 0, or -1 when
// the game folder is refused.
int RefuseOpenFolders();
