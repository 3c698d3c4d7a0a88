/*
 * Writes the rows of three CG commands into a schema the caller has already sized. The keyword
 * lists are positional and must stay in step with the kCg and kInfoCg id constants in the header.
 */
#include "support/writer/command_schema_cg.h"

namespace kxw {

namespace {

KeywordSpec Int(const char* name) { return KeywordSpec{name, kind::kInt, 0}; }
KeywordSpec Str(const char* name) { return KeywordSpec{name, kind::kString, 0}; }

}  // namespace

void AddCgCommands(std::vector<CommandSpec>* schema) {
  std::vector<CommandSpec>& s = *schema;
  // Names such as "k8" and "k32" hold places: without "k32", "masklevel" would slide from id 33 to
  // 32 and miss kCgMaskLevel.
  s[cmd::kCgSet] = {
      "cg", {Str("path"), Int("show"), Int("alpha"), Int("x"),      Int("y"),    Int("w"),         Int("h"),
             Int("z"),    Int("k8"),   Int("k9"),    Int("k10"),    Int("k11"),  Int("k12"),       Int("capture"),
             Int("sp14"), Int("sp15"), Int("sp16"),  Int("sp17"),   Int("sp18"), Int("sp19"),      Int("sp20"),
             Int("spx"),  Int("spy"),  Int("sp23"),  Int("sp24"),   Int("sp25"), Str("sptext"),    Int("sp27"),
             Int("keep"), Str("file"), Str("share"), Str("maskcg"), Int("k32"),  Int("masklevel"), Str("mask"),
             Int("soft"), Int("blend")}};
  s[cmd::kCgDelete] = {"cgdel", {Str("path")}};
  // The queries are integers even where the set command takes a string: "mask" is a string at id
  // 34 there and an integer at id 9 here.
  s[cmd::kCgGetInfo] = {"cginfo",
                        {Str("path"), Int("exists"), Int("show"),      Int("alpha"),    Int("x"),        Int("y"),
                         Int("z"),    Int("q7"),     Int("masklevel"), Int("mask"),     Int("soft"),     Int("blend"),
                         Int("w"),    Int("h"),      Int("wincolor"),  Int("winalpha"), Int("winpixel"), Int("color"),
                         Int("edge"), Int("var"),    Int("px"),        Int("py")}};
}

}  // namespace kxw
