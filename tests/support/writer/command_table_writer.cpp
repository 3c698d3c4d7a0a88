/*
 * Serialises a command schema into the bytes of the compiled command table: a header, the commands
 * with their keywords, 37 error texts and the 256-byte write map.
 */
#include "support/writer/command_table_writer.h"

#include "support/writer/bytes.h"

namespace kxw {

namespace {

// Text ends at its zero byte and has no length field, so it must not contain a zero itself.
void PutText(std::vector<uint8_t>* out, const std::string& s) {
  out->insert(out->end(), s.begin(), s.end());
  out->push_back(0);
}

}  // namespace

std::vector<uint8_t> CommandTableFile(const std::vector<CommandSpec>& schema, const CommandTableOptions& options) {
  std::vector<uint8_t> out(8, 0);
  PutU32(&out, static_cast<uint32_t>(schema.size()));
  PutU32(&out, 0);
  // Commands carry no number, so a slot's position is its number and empty slots must be written
  // too.
  for (const CommandSpec& c : schema) {
    PutText(&out, c.name);
    // The count is one byte, which limits a command to 255 keywords.
    out.push_back(static_cast<uint8_t>(c.keywords.size()));
    for (const KeywordSpec& k : c.keywords) {
      PutText(&out, k.name);
      out.push_back(k.kind);
      out.push_back(k.check);
    }
  }
  // Exactly 37 texts are written: extra ones are ignored, and with two given, the third becomes
  // "errno2".
  for (size_t i = 0; i < 37; ++i) {
    PutText(&out, i < options.errno_texts.size() ? options.errno_texts[i] : "errno" + std::to_string(i));
  }
  out.insert(out.end(), options.write_map.begin(), options.write_map.end());
  return out;
}

}  // namespace kxw
