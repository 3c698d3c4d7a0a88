/*
 * Turns one game description into a list of named file images, which is then written either as
 * loose files or as pack entries. GameFiles is the single source for both outputs, so they hold
 * the same names and bytes apart from the path separator. Label indexes are worked out separately,
 * by sorting the same label set.
 */
#include "support/writer/game_writer.h"

#include <cstdio>

#include "support/writer/pack_writer.h"

namespace kxw {

namespace {

// Pads the number to five digits: script 7 becomes chbin\kxt00007.kxb.
std::string ScriptFileName(uint32_t number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "chbin\\kxt%05u.kxb", number);
  return buf;
}

// Only loose files need forward slashes; pack entries keep the backslashes of the engine name.
std::string HostName(const std::string& engine_name) {
  std::string s = engine_name;
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

}  // namespace

std::vector<LabelSpec> GameLabels(const GameSpec& game) {
  std::vector<LabelSpec> all = game.extra_labels;
  for (const ScriptWriter& s : game.scripts) all.insert(all.end(), s.labels().begin(), s.labels().end());
  return SortLabels(all);
}

// Collects and sorts all labels again on each call, then takes the first match, so a duplicate
// name yields the lowest index. The result is valid only while LabelFile orders labels as
// SortLabels does.
int32_t GameLabelIndex(const GameSpec& game, const std::string& name) {
  const std::vector<LabelSpec> all = GameLabels(game);
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

std::vector<GameFile> GameFiles(const GameSpec& game) {
  std::vector<GameFile> files;
  files.emplace_back("chbin\\kxe.kxb", ErrorTextFile(game.error_texts));
  files.emplace_back("chbin\\kxc.kxb", CommandTableFile(game.schema, game.table_options));
  files.emplace_back("chbin\\kxt.kxb",
                     VariableCountFile(game.variable_count, game.variable_value, game.variable_version));
  // List entries follow the order of game.scripts, as do the script files appended at the end.
  std::vector<ScriptListEntry> list;
  for (const ScriptWriter& s : game.scripts) list.push_back(ScriptListEntry{s.number(), s.name()});
  files.emplace_back("chbin\\kxt_list.kxb", ScriptListFile(list));
  files.emplace_back("chbin\\kxv.kxb", DeclarationFile(game.decls));
  files.emplace_back("chbin\\kxcfg.kxb", EngineConfigFile(game.config));
  std::vector<LabelSpec> labels = game.extra_labels;
  for (const ScriptWriter& s : game.scripts) labels.insert(labels.end(), s.labels().begin(), s.labels().end());
  files.emplace_back("chbin\\kxl.kxb", LabelFile(labels));
  for (const ScriptWriter& s : game.scripts) files.emplace_back(ScriptFileName(s.number()), s.File());
  return files;
}

bool WriteGameFolder(const std::string& folder, const GameSpec& game) {
  for (const GameFile& f : GameFiles(game)) {
    // Stops at the first failure; files already written stay in the folder.
    if (!WriteBytesFile(folder + "/" + HostName(f.first), f.second)) return false;
  }
  return true;
}

bool WriteGamePack(const std::string& pack_path, const GameSpec& game) {
  std::vector<PackEntrySpec> entries;
  for (const GameFile& f : GameFiles(game)) {
    PackEntrySpec e;
    e.name = f.first;
    e.data = f.second;
    e.compress = true;
    entries.push_back(std::move(e));
  }
  return WritePackFile(pack_path, BuildPack(entries));
}

}  // namespace kxw
