/*
 * Writes the rows of the operate command and the three frame-set commands into a schema the caller
 * has already sized. As ids come from list positions, each list must keep the order of the kOp,
 * kFrame and kFrameInfo constants.
 */
#include "support/writer/command_schema_cg_operate.h"

namespace kxw {

namespace {

KeywordSpec Int(const char* name) { return KeywordSpec{name, kind::kInt, 0}; }
KeywordSpec Str(const char* name) { return KeywordSpec{name, kind::kString, 0}; }
KeywordSpec Raw(const char* name) { return KeywordSpec{name, kind::kRaw, 0}; }

}  // namespace

void AddCgOperateCommands(std::vector<CommandSpec>* schema) {
  std::vector<CommandSpec>& s = *schema;
  // The 53 entries cover ids 0 to 52. "k3" and "k24" have no constant but keep later ids in place:
  // "satur" must land on 25 for kOpSaturation.
  s[cmd::kCgOperate] = {
      "cgop", {Str("path"),     Str("out"),     Str("third"),     Int("k3"),        Raw("param"),    Str("text"),
               Int("x1"),       Int("y1"),      Int("x2"),        Int("y2"),        Int("w"),        Int("h"),
               Int("x1c"),      Int("y1c"),     Int("x2c"),       Int("y2c"),       Int("wc"),       Int("hc"),
               Int("nearest"),  Int("scale20"), Int("scale30"),   Int("scale40"),   Int("scale50"),  Int("rotate"),
               Int("k24"),      Int("satur"),   Int("balance"),   Int("sepia"),     Int("draw"),     Int("draw2"),
               Int("fade"),     Int("draw4"),   Int("draw5"),     Int("crop"),      Int("canvas"),   Int("bright"),
               Int("thresh"),   Int("flip"),    Int("mirror"),    Int("mosaic"),    Int("blur"),     Int("shuffle"),
               Int("negative"), Int("fill"),    Int("fillalpha"), Int("fillpixel"), Int("textslot"), Int("drawtext"),
               Int("copyall"),  Int("copy"),    Int("swap"),      Int("swapall"),   Int("sprite")}};
  s[cmd::kFrameSetShow] = {"frameset", {Str("path"), Str("file"), Int("frame")}};
  // Only the name is set, so the slot keeps whatever keyword list it had, which is empty in the
  // default schema.
  s[cmd::kFrameSetFree].name = "framesetfree";
  s[cmd::kFrameSetInfo] = {"framesetinfo", {Int("var"), Int("count"), Int("a"), Int("b"), Int("c")}};
}

}  // namespace kxw
