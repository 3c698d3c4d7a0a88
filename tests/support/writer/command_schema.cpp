/*
 * Fills a table of 100 command slots in which a keyword's position in its list is its id. Every
 * slot first gets a placeholder name, then the rows here and those of the included helpers
 * overwrite the slots they know. Inserting or reordering a keyword therefore renumbers those after
 * it.
 */
#include "support/writer/command_schema.h"

#include <cstdio>

#include "support/writer/command_schema_cg.h"
#include "support/writer/command_schema_cg_operate.h"
#include "support/writer/command_schema_host.h"
#include "support/writer/command_schema_runtime.h"
#include "support/writer/command_schema_shell.h"
#include "support/writer/command_schema_text.h"

namespace kxw {

namespace {

KeywordSpec Int(const char* name, uint8_t check = 0) { return KeywordSpec{name, kind::kInt, check}; }
KeywordSpec Str(const char* name) { return KeywordSpec{name, kind::kString, 0}; }
KeywordSpec Raw(const char* name) { return KeywordSpec{name, kind::kRaw, 0}; }
KeywordSpec None(const char* name) { return KeywordSpec{name, kind::kNone, 0}; }

// The buffer holds 31 characters and the terminator; a longer name is cut.
std::string Numbered(const char* stem, int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%d", stem, n);
  return buf;
}

// Ten keywords of one kind named stem1..stem10.
void AddTen(std::vector<KeywordSpec>* out, const char* stem, uint8_t k) {
  for (int i = 1; i <= 10; ++i) out->push_back(KeywordSpec{Numbered(stem, i), k, 0});
}

}  // namespace

// Gaps are filled with placeholders named after their own id. A list of 24 keywords given id 34
// grows to 35 entries, unused24 to unused34, and the last is then replaced.
void SetKeyword(CommandSpec* command, uint8_t id, KeywordSpec keyword) {
  while (command->keywords.size() <= id) {
    command->keywords.push_back(None(Numbered("unused", static_cast<int>(command->keywords.size())).c_str()));
  }
  command->keywords[id] = std::move(keyword);
}

std::vector<CommandSpec> DefaultCommandSchema() {
  // The full length is needed from the start, since slots are assigned by index and not appended.
  std::vector<CommandSpec> s(100);
  for (int i = 0; i < 100; ++i) s[i].name = Numbered("cmd", i);

  // Commands whose only effect is the evaluation of their arguments.
  for (int slot : {0, 14, 52, 53, 54, 59, 71, 83}) {
    s[slot].name = Numbered("args", slot);
    s[slot].keywords = {Int("a"), Int("b"), Int("c"), Int("d"), Str("s"), Str("t")};
  }
  s[cmd::kEnd] = {"end", {Int("relaunch")}};
  s[cmd::kSetCheckSwitches].name = "checkswitch";
  // The keyword id equals the switch number. The temporary name lives until the end of the
  // statement, by which time the keyword has its own copy.
  for (int k = 0; k < 100; ++k) s[cmd::kSetCheckSwitches].keywords.push_back(Int(Numbered("sw", k).c_str()));

  s[cmd::kJump] = {"jump", {Str("label")}};
  s[cmd::kCall] = {"call", {Str("label")}};
  // With the label at id 0, the integers take ids 1 to 10, the raw values 11 to 20 and the strings
  // 21 to 30. The return command has no label, so its three groups sit one id lower.
  AddTen(&s[cmd::kCall].keywords, "i", kind::kInt);
  AddTen(&s[cmd::kCall].keywords, "f", kind::kRaw);
  AddTen(&s[cmd::kCall].keywords, "s", kind::kString);
  s[cmd::kReturn].name = "return";
  AddTen(&s[cmd::kReturn].keywords, "i", kind::kInt);
  AddTen(&s[cmd::kReturn].keywords, "f", kind::kRaw);
  AddTen(&s[cmd::kReturn].keywords, "s", kind::kString);

  s[cmd::kBlockBegin] = {"if", {None("cond"), None("next"), None("end")}};
  s[cmd::kBlockElseIf] = {"elseif", {None("cond"), None("next")}};
  s[cmd::kBlockElse] = {"else", {}};
  s[cmd::kBlockEnd] = {"endif", {}};
  s[cmd::kBlockLeave] = {"leave", {Int("n")}};
  s[cmd::kBlockRestart] = {"restart", {Int("n")}};
  s[cmd::kLoopBegin] = {"loop", {Raw("count"), None("end")}};
  s[cmd::kLoopBreak] = {"break", {Int("n")}};
  s[cmd::kLoopContinue] = {"continue", {Int("n")}};
  s[cmd::kLoopEnd] = {"endloop", {}};
  s[cmd::kLabelExists] = {"labelexists", {Str("name"), Int("var"), Int("check")}};

  s[cmd::kTimerControl] = {
      "timer", {Int("screensaver"), Int("background"), Int("timer1"), Int("timer2"), Int("timer3"), Int("timer4")}};
  s[cmd::kWait] = {"wait", {Int("frames"), Int("ms")}};

  CommandSpec& start = s[cmd::kThreadStart];
  start.name = "thread";
  start.keywords = {Str("path"), Int("run1"), Int("run2"), Int("order")};
  AddTen(&start.keywords, "i", kind::kInt);
  // Unlike the same group in call and return, these are integers and not raw. They end at id 23,
  // so the three SetKeyword calls pad ids 24 to 33 and 36 with unused keywords.
  AddTen(&start.keywords, "f", kind::kInt);
  SetKeyword(&start, 34, Str("label"));
  SetKeyword(&start, 35, Str("state"));
  SetKeyword(&start, 37, Int("rescan"));
  s[cmd::kThreadEnd] = {"threadend", {Str("path")}};
  CommandSpec& info = s[cmd::kThreadGetInfo];
  info.name = "threadinfo";
  info.keywords = {Str("path"), Int("var")};
  // The path and the result variable take ids 0 and 1, so a query's id is its index here plus 2:
  // "exists" is 2, "q14" is 14 and "state" is 19.
  const char* queries[] = {"exists",   "run1",  "run2",  "order", "file", "number", "line",  "callfile", "callnumber",
                           "callline", "text1", "text2", "q14",   "q15",  "blocks", "calls", "loops",    "state"};
  for (const char* q : queries) info.keywords.push_back(Int(q));

  // The variables' commands: the declared variable is evaluated by the command itself.
  s[cmd::kVarDeclareInt] = {"int", {Raw("name"), Raw("value")}};
  s[cmd::kVarDeclareFloat] = {"float", {Raw("name"), Raw("value")}};
  s[cmd::kVarDeclareString] = {"str", {Raw("name"), Raw("value")}};
  s[cmd::kAssign] = {"let", {None("target"), None("value")}};
  AddRuntimeCommands(&s);
  // The CG helpers index slots as high as 94 without a size check, which the 100 entries made
  // above allow for.
  AddCgCommands(&s);
  AddTextCommands(&s);
  AddCgOperateCommands(&s);
  AddShellCommands(&s);
  AddHostCommands(&s);
  return s;
}

}  // namespace kxw
