/*
 * Fills the three sound slots of a command schema, with keyword ids given by list order. Range
 * checks are attached only where values are set, not where they are queried.
 */
#include "support/writer/command_schema_sound.h"

namespace kxw {

namespace {

// Check codes of the argument decoder: 0..256 and 0..512.
constexpr uint8_t kCheck0To256 = 11;
// Shared by pan and speed, while volume uses the narrower range.
constexpr uint8_t kCheck0To512 = 13;

KeywordSpec Int(const char* name, uint8_t check = 0) { return KeywordSpec{name, kind::kInt, check}; }
KeywordSpec Str(const char* name) { return KeywordSpec{name, kind::kString, 0}; }

}  // namespace

// The vector must already reach slot 74, since indexing does not grow it.
void AddSoundCommands(std::vector<CommandSpec>* schema) {
  std::vector<CommandSpec>& s = *schema;
  s[cmd::kSound] = {"sound",
                    {Str("path"), Int("audible"), Str("file"), Int("play"), Int("pause"), Int("fade"), Int("start"),
                     Int("loopstart"), Int("loopend"), Int("loops"), Int("volume", kCheck0To256),
                     Int("pan", kCheck0To512), Int("speed", kCheck0To512)}};
  s[cmd::kSoundDelete] = {"sounddel", {Str("path")}};
  // The path is id 0, the queries fill 1 to 21 and the result variable is 22. "file" is a string
  // when set but an integer keyword here.
  s[cmd::kSoundGetInfo] = {
      "soundinfo", {Str("path"),    Int("loaded"), Int("audible"), Int("playing"),  Int("paused"), Int("volume"),
                    Int("pan"),     Int("speed"),  Int("file"),    Int("type"),     Int("start"),  Int("loopstart"),
                    Int("loopend"), Int("loops"),  Int("passes"),  Int("position"), Int("length"), Int("channels"),
                    Int("bits"),    Int("rate"),   Int("bps"),     Int("bps2"),     Int("var")}};
}

}  // namespace kxw
