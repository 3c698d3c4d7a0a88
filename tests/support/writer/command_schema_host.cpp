/*
 * Fills the host-service slots of a command schema, giving each slot a name and an ordered keyword
 * list. The slot index is the command number and a keyword's place in its list is its id, so the
 * lists and the kw constants must change together. A slot is assigned whole, which replaces
 * whatever it held.
 */
#include "support/writer/command_schema_host.h"

namespace kxw {

namespace {

KeywordSpec Int(const char* name) { return KeywordSpec{name, kind::kInt, 0}; }
KeywordSpec Str(const char* name) { return KeywordSpec{name, kind::kString, 0}; }

}  // namespace

// Indexing does not grow the vector, so it must already reach slot 16, the highest written here.
void AddHostCommands(std::vector<CommandSpec>* schema) {
  std::vector<CommandSpec>& s = *schema;
  s[cmd::kClipboardSet] = {"clipset", {Int("set"), Str("text")}};
  s[cmd::kClipboardGet] = {"clipget", {Int("get"), Int("var")}};
  s[cmd::kTextFileRead] = {"txtread", {Str("file"), Int("line"), Int("var")}};
  s[cmd::kTextFileCount] = {"txtcount", {Str("file"), Int("line"), Int("field"), Int("var")}};
  // k2 to k8 and k12 keep the later ids in place: "initial" must stay at 9 (kBoxInitial) and
  // "okcancel" at 13 (kBoxOkCancel).
  s[cmd::kMessageBox] = {"msgbox", {Str("caption"),     Str("text"), Int("k2"),  Int("k3"),       Int("k4"),
                                    Int("k5"),          Int("k6"),   Int("k7"),  Int("k8"),       Str("initial"),
                                    Int("input"),       Int("var"),  Int("k12"), Int("okcancel"), Int("yesno"),
                                    Int("yesnocancel"), Int("edit"), Int("max"), Int("default"),  Int("icon")}};
  s[cmd::kFile] = {"file",
                   {Str("file"), Str("to"), Str("folder"), Int("mkdir"), Int("copy"), Int("delete"), Int("open"),
                    Int("openwait"), Str("param"), Int("quality"), Str("cg"), Int("bmp"), Int("png"), Int("jpg"),
                    Int("imagelist"), Int("soundlist")}};
  s[cmd::kFileQuery] = {
      "filequery",
      {Str("folder"), Str("file"), Str("image"), Str("sound"), Int("exists"), Int("size"), Int("program"), Int("var")}};
}

}  // namespace kxw
