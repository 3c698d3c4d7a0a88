/*
 * Fills the menu, window, cursor, input, frame rate, registry and tray slots of a command schema.
 * Ids are not written out: they follow from keyword order, which has to match the kw constants of
 * the header. Where a set row and an information row share a keyword name, its id and kind can
 * differ between them.
 */
#include "support/writer/command_schema_shell.h"

namespace kxw {

namespace {

KeywordSpec Int(const char* name, uint8_t check = 0) { return KeywordSpec{name, kind::kInt, check}; }
KeywordSpec Str(const char* name) { return KeywordSpec{name, kind::kString, 0}; }

// At least 1.
constexpr uint8_t kCheckPositive = 2;

}  // namespace

// The vector must already reach slot 90, as indexing does not grow it.
void AddShellCommands(std::vector<CommandSpec>* schema) {
  std::vector<CommandSpec>& s = *schema;
  // The rate must be at least 1; "skip" has no check.
  s[cmd::kFrameRate] = {"fps", {Int("fps", kCheckPositive), Int("skip")}};
  s[cmd::kInputSwitches] = {"input", {Int("key"), Int("pad"), Int("mouse")}};
  s[cmd::kMenuItemSet] = {"menu",
                          {Str("path"), Str("text"), Int("z"), Int("show"), Int("enable"), Int("check"), Int("id")}};
  s[cmd::kMenuShow] = {"menushow", {Str("path"), Int("show")}};
  s[cmd::kMenuDelete] = {"menudel", {Str("path")}};
  // The result variable comes first here, which moves the path to id 1, while the other menu rows
  // have the path at 0. "text" is an integer keyword in this row but a string in the set row.
  s[cmd::kMenuGetInfo] = {"menuinfo",
                          {Int("var"), Str("path"), Int("text"), Int("exists"), Int("z"), Int("show"), Int("enable"),
                           Int("check"), Int("id")}};
  s[cmd::kCursor] = {"cursor",
                     {Int("mode"), Int("delay"), Int("move"), Int("button"), Int("wheel"), Int("x"), Int("y"),
                      Int("shape"), Int("hotx"), Int("hoty"), Str("cg")}};
  s[cmd::kRegistryRead] = {"reg", {Str("key"), Str("name"), Int("var")}};
  s[cmd::kTrayIcon] = {"tray", {Int("show"), Str("tip"), Str("icon"), Str("menu")}};
  // The 26 keywords take ids 0 to 25. An insertion in the middle would shift every later one, for
  // example "cg" away from 21 (kWinRootCg).
  s[cmd::kWindow] = {"window",
                     {Int("no"),  Str("title"), Int("alpha"), Int("show"),  Int("x"),     Int("y"),      Int("z"),
                      Int("w"),   Int("h"),     Int("fitw"),  Int("fith"),  Int("front"), Int("maxbox"), Int("full"),
                      Int("min"), Int("max"),   Int("maxok"), Int("minok"), Int("close"), Int("flash"),  Int("flashms"),
                      Str("cg"),  Str("menu"),  Str("shape"), Str("drag"),  Int("resize")}};
  s[cmd::kWindowHide] = {"windowhide", {Int("no")}};
  // "q9" fills id 9, which has no kw constant, so that "lw" lands on 10 (kWinInfoLogicalWidth).
  s[cmd::kWindowInfo] = {
      "windowinfo",
      {Int("no"), Int("var"), Int("exists"), Int("alpha"), Int("show"), Int("active"), Int("title"), Int("x"), Int("y"),
       Int("q9"), Int("lw"), Int("lh"), Int("cw"), Int("ch"), Int("monitor"), Int("full"), Int("max"), Int("min")}};
}

}  // namespace kxw
