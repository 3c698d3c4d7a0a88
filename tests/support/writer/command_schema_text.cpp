/*
 * Fills the text style, message window and message text slots of a command schema, and builds the
 * argument that goes with the text append command. Keyword order gives the ids, so keywords of
 * kind none are listed too wherever a later id depends on them.
 */
#include "support/writer/command_schema_text.h"

namespace kxw {

namespace {

KeywordSpec Int(const char* name, uint8_t check = 0) { return KeywordSpec{name, kind::kInt, check}; }
KeywordSpec Str(const char* name) { return KeywordSpec{name, kind::kString, 0}; }
KeywordSpec Raw(const char* name) { return KeywordSpec{name, kind::kRaw, 0}; }
// Declares a keyword of kind none, used both for placeholder ids and for the single keywords of
// textend and print.
KeywordSpec None(const char* name) { return KeywordSpec{name, kind::kNone, 0}; }

// Check codes of the compiled command table: 3 is 0..1, 23 is -1..0xFFFFFF and 24 is 0..0xFFFFFF. Size
// and line advance have none, so that the engine's own bounds are what holds them.
constexpr uint8_t kFlag = 3, kColourOrSame = 23, kColour = 24;

}  // namespace

// The vector must already reach slot 91, the highest index assigned here.
void AddTextCommands(std::vector<CommandSpec>* schema) {
  std::vector<CommandSpec>& s = *schema;
  // Only the second colour accepts -1; the first starts at 0.
  s[cmd::kFontSet] = {"font",
                      {Int("slot"), Int("face"), Str("name"), Int("aa"), Int("color", kColour),
                       Int("color2", kColourOrSame), Int("box", kFlag), Int("size"), Int("line"), Int("bold", kFlag)}};
  // "unused14" keeps "text" at id 15 and "var" at 16.
  s[cmd::kFontGetInfo] = {"fontinfo",
                          {Int("face"), Int("name"), Int("aa"), Int("color"), Int("color2"), Int("box"), Int("size"),
                           Int("line"), Int("bold"), Int("count"), Int("zero"), Int("script"), Int("width"),
                           Int("height"), None("unused14"), Str("text"), Int("var")}};
  s[cmd::kTextEnd] = {"textend", {None("text")}};
  // The four advance keys take ids 2 to 5 and the four skip keys 6 to 9, so kw names only the
  // first of each group.
  s[cmd::kMessageWindow] = {"msgwnd",
                            {Str("cg"),    Int("show"),    Int("adv1"),       Int("adv2"),     Int("adv3"),
                             Int("adv4"),  Int("skip1"),   Int("skip2"),      Int("skip3"),    Int("skip4"),
                             Int("delay"), Int("newline"), Int("pageclear"),  Int("newline2"), Int("pageclear2"),
                             Int("click"), Int("clear"),   Int("endnewline"), Int("endpage"),  Int("endclick")}};
  // "unused0" makes the queries start at id 1.
  s[cmd::kMessageWindowGetInfo] = {"msgwndinfo",
                                   {None("unused0"), Int("show"), Int("x"), Int("y"), Int("click"), Int("endnewline"),
                                    Int("endpage"), Int("endclick"), Int("var")}};
  s[cmd::kPrintValue] = {"print", {None("value")}};
  s[cmd::kTextAppend] = {"text", {Raw("text")}};
}

// Keyword 0 is the "text" keyword of the append row, whose kind is raw. The bytes go in without a
// terminator or a length, and empty input gives an empty code.
ArgSpec TextArg(std::string_view bytes) {
  ArgSpec a;
  a.keyword = 0;
  a.type = 0;
  a.code.assign(bytes.begin(), bytes.end());
  return a;
}

}  // namespace kxw
