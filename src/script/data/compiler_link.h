// The compiler link of the development layout: the engine starts the game's compiler, which hands the
// compiled files over through two shared blocks, a 512-byte control block and a data block of the
// size the compiler announces. The handed-over files fill CompilerFileTable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/data/compiler_file_table.h"

// The blocks' base names. Each link names them anew (shared_memory.h): the engine creates both before
// it starts the compiler, the data block empty until the compiler announces its size, so that no one
// can take either name in between.
inline constexpr char kControlBlockName[] = "KestrixCompilerFileMapObject";
inline constexpr char kDataBlockName[] = "KestrixCompilerFileMapObject2";
// The environment variable that hands the compiler the control block's whole name; the data block's
// name is the same with the data block's base name.
inline constexpr char kCompilerLinkEnv[] = "KESTRIX_COMPILER_LINK";
// The project folder the player chose; the compiler is handed the one start-up settled on.
inline constexpr char kProjectFolderEnv[] = "KESTRIX_PROJECT_DIR";
// How many new names are tried when a name is taken.
constexpr int kLinkNameTries = 4;
constexpr size_t kControlBlockSize = 512;
constexpr uint32_t kLinkFormatVersion = 462;

// Control block fields (little-endian).
constexpr size_t kCtlCompilerStatus = 0;  // u32, compiler: 1 when count and size are set
constexpr size_t kCtlEngineStatus = 4;    // u32, engine: 1 when the data block exists
constexpr size_t kCtlResult = 12;         // u8, compiler: 1 when the compilation succeeded
constexpr size_t kCtlFileCount = 16;      // u32
constexpr size_t kCtlDataSize = 20;       // u32, 0 stands for 16
constexpr size_t kCtlVersion = 128;       // u32, engine: kLinkFormatVersion
constexpr size_t kCtlFolder = 132;        // NUL-terminated absolute UTF-8 host path, both ways
constexpr size_t kCtlFolderSize = kControlBlockSize - kCtlFolder;

struct CompilerLinkSetup {
  std::string compiler;  // host path of the compiler program to start
  // True for the game's own compiler: it starts only as a program the game may start (process.h),
  // else the start fails. False for the engine's helper.
  bool named_by_game;
  std::string program_folder;  // the engine's folder (absolute UTF-8 host path)
  // Run while the compiler works (the once-only table set-up of start-up); may be null.
  int (*while_compiling)();
  // The random parts of the blocks' names (RandomBits64); false when there are none.
  bool (*random_bits)(uint64_t* bits);
  // Further "NAME=value" entries of the compiler's environment, besides the link's name.
  std::vector<std::string> extra_env;
};

// Builds `table` from a copy of the data block: records of a u32 name length L (at least 1, the NUL
// counted and inside), L name bytes, a u32 data length S and S bytes, at most `count` of them, each
// within what remains. 0, or -1 for a malformed block (the table is left empty).
int BuildCompilerFileTable(std::vector<uint8_t> block, uint32_t count, CompilerFileTableRecord* table);

// Runs the compiler and takes its files. 0: the compilation succeeded, the current folder is the
// project folder and `project_folder` holds it (host path); 1 or -1: start-up ends (notices shown as
// the failure requires; none when the compiler failed or ended early).
int RunCompiler(const CompilerLinkSetup& setup, std::string* project_folder);
