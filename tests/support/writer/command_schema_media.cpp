/*
 * Fills the movie and Flash slots of a command schema, where list order gives each keyword its id.
 * The two information rows declare all their keywords as integers, the result variable included.
 */
#include "support/writer/command_schema_media.h"

namespace kxw {

namespace {

KeywordSpec Int(const char* name, uint8_t check = 0) { return KeywordSpec{name, kind::kInt, check}; }
KeywordSpec Str(const char* name) { return KeywordSpec{name, kind::kString, 0}; }

// Check code of the volume: 0..256.
constexpr uint8_t kCheckVolume = 11;

}  // namespace

// The vector must already reach slot 58, since indexing does not grow it.
void AddMediaCommands(std::vector<CommandSpec>* schema) {
  std::vector<CommandSpec>& s = *schema;
  // Only this "vol" (id 6) carries the range check; the one in movieinfo (id 5) is a query and has
  // none.
  s[cmd::kMovie] = {"movie",
                    {Str("path"), Int("play"), Int("x"), Int("y"), Int("w"), Int("h"), Int("vol", kCheckVolume)}};
  s[cmd::kMovieStop] = {"moviestop", {}};
  s[cmd::kMovieGetInfo] = {"movieinfo",
                           {Int("playing"), Int("x"), Int("y"), Int("w"), Int("h"), Int("vol"), Int("var")}};
  s[cmd::kFlashOpen] = {"flash", {Str("path"), Int("open"), Int("x"), Int("y"), Int("w"), Int("h"), Int("value")}};
  s[cmd::kFlashClose] = {"flashclose", {}};
  s[cmd::kFlashGetInfo] = {"flashinfo",
                           {Int("playing"), Int("variable"), Int("x"), Int("y"), Int("w"), Int("h"), Int("frame"),
                            Int("value"), Int("total"), Int("var")}};
}

}  // namespace kxw
