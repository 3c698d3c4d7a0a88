// The engine's fixed paths and the process-wide text helpers that work on them.
//
// Engine paths are Shift-JIS text with '\' separators, as the scripts see them; the host paths
// beside them name the same places as the operating system does (UTF-8, '/'). Every system call
// takes the host path.
#pragma once
#include <cstddef>
#include <string>

struct EnginePathsRecord {
  std::string program_path;      // lower-cased program file path
  std::string InstanceName;      // names the instance lock and the main window's class
  std::string program_folder;    // the game's folder, lower-cased, ending with '\'
  std::string project_folder;    // filled by start-up or the compiler link
  std::string app_data_folder;   // the engine's folder in the user's data folder, no trailing '\'
  std::string documents_folder;  // the engine's folder in the user's documents folder, no trailing '\'
};
extern EnginePathsRecord EnginePaths;

// The folders below are taken once, at start-up, from what the player gave; a game cannot move them.
struct HostPathsRecord {
  std::string program_file;      // the running program: read for the trailer, started by the relaunch
  std::string program_folder;    // the running program's folder
  std::string game_folder;       // the program's folder, or KESTRIX_GAME_DIR; no trailing '/'
  std::string project_folder;    // KESTRIX_PROJECT_DIR, else the game folder
  std::string data_folder;       // $XDG_DATA_HOME/kestrix (not created until something is written there)
  std::string documents_folder;  // <documents>/Kestrix (likewise)
};
extern HostPathsRecord HostPaths;

// Fills both records from the program's host path, the game-folder override (null or empty: the
// program's folder) and the project-folder override (null or empty: the game folder). The instance is
// named after the game folder and the program's file name, so one engine installed once runs many
// games side by side. 0, or -1 when a path is unusable.
int InitPaths(const std::string& program_file, const char* game_dir_override,
              const char* project_dir_override = nullptr);

// Engine form of a host path: Shift-JIS, '/' turned into '\'.
std::string EngineFormOfHostPath(const std::string& host_path);

// Copies the text after the last '\' or '/' of `path` into `out` (capacity `cap`) and returns 1;
// an empty path, one without separator or one that ends with one gives "" and 0. Separators count
// only at character starts. A name longer than the buffer is cut.
int FileNameFromPath(char* out, size_t cap, const char* path);

// Empties both records (tests).
void ResetEnginePaths();
