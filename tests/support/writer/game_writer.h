// A whole compiled game: every compiled file from one description, written as loose files under a
// game folder or into a pack.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/writer/command_schema.h"
#include "support/writer/command_table_writer.h"
#include "support/writer/compiled_files_writer.h"
#include "support/writer/error_text_writer.h"
#include "support/writer/script_writer.h"

namespace kxw {

struct GameSpec {
  std::vector<CommandSpec> schema = DefaultCommandSchema();
  CommandTableOptions table_options;
  std::vector<ErrorTextEntry> error_texts;
  uint32_t variable_count = 2000;  // ids 0 .. variable_count
  uint32_t variable_value = 0;
  uint32_t variable_version = 462;
  std::vector<VarDecl> decls;
  EngineConfigSpec config;
  std::vector<ScriptWriter> scripts;
  std::vector<LabelSpec> extra_labels;  // besides those the scripts define
};

using GameFile = std::pair<std::string, std::vector<uint8_t>>;  // engine name ("chbin\kxc.kxb"), image

// Every compiled file of the game.
std::vector<GameFile> GameFiles(const GameSpec& game);
// All labels of the game in the label file's order (a label's index is its place here).
std::vector<LabelSpec> GameLabels(const GameSpec& game);
// The index of label `name` in the label file, or -1.
int32_t GameLabelIndex(const GameSpec& game, const std::string& name);

// Loose files under `folder` (chbin/...). False when a file cannot be written.
bool WriteGameFolder(const std::string& folder, const GameSpec& game);
// One pack holding every file.
bool WriteGamePack(const std::string& pack_path, const GameSpec& game);

}  // namespace kxw
