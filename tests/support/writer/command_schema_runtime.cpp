/*
 * Fills the save data, math, depth, array and variable information slots of a command schema. A
 * keyword's id is its position in the list, so a new keyword can only go at the end without
 * renumbering the ones after it.
 */
#include "support/writer/command_schema_runtime.h"

namespace kxw {

namespace {

KeywordSpec Int(const char* name, uint8_t check = 0) { return KeywordSpec{name, kind::kInt, check}; }
KeywordSpec Str(const char* name) { return KeywordSpec{name, kind::kString, 0}; }
KeywordSpec Raw(const char* name) { return KeywordSpec{name, kind::kRaw, 0}; }

constexpr uint8_t kCheckEntry = 15;  // 1 to 1024

}  // namespace

// The vector must already have a slot 85, the highest index assigned here.
void AddRuntimeCommands(std::vector<CommandSpec>* schema) {
  std::vector<CommandSpec>& s = *schema;
  // Load and save list the same four keywords in the same order, because one set of kSave ids
  // serves both.
  s[cmd::kSaveDataLoad] = {"loaddata", {Str("file"), Int("no", kCheckEntry), Int("var"), Str("cg")}};
  s[cmd::kSaveDataSave] = {"savedata", {Str("file"), Int("no", kCheckEntry), Int("var"), Str("cg")}};
  s[cmd::kSaveBuffersFree] = {"savefree", {Int("all")}};
  // Operands a and b are raw rather than integer. The functions start at id 4, after the
  // destination, the operands and the CRC text.
  s[cmd::kMath] = {
      "math", {Int("dest"), Raw("a"),    Raw("b"),     Str("text"), Int("sin"),   Int("asin"), Int("sinh"), Int("cos"),
               Int("acos"), Int("cosh"), Int("tan"),   Int("atan"), Int("atan2"), Int("tanh"), Int("sqrt"), Int("abs"),
               Int("exp"),  Int("log"),  Int("log10"), Int("pow"),  Int("rand"),  Int("crc")}};
  s[cmd::kDepthProjection] = {"depth", {Int("ivar"), Int("fvar")}};
  s[cmd::kArrayEdit] = {"array",
                        {Int("a"), Int("b"), Int("delchar"), Int("mid"), Int("start"), Int("count"), Int("conv"),
                         Int("upper"), Int("mbupper"), Int("lower"), Int("mblower"), Int("wide"), Int("narrow"),
                         Int("size"), Int("insert"), Int("erase")}};
  // The dimension keywords run without a gap from id 5, so dimension n has id 4 + n: dim1 is 5,
  // dim8 is 12 and "length" follows at 13. "fval" is declared as an integer keyword although its
  // id is kInfoFloatNeedle.
  s[cmd::kVarInfo] = {"varinfo",
                      {Int("var"), Int("dest"), Int("type"), Int("charsize"), Int("dims"), Int("dim1"), Int("dim2"),
                       Int("dim3"), Int("dim4"), Int("dim5"), Int("dim6"), Int("dim7"), Int("dim8"), Int("length"),
                       Int("find"), Int("ival"), Int("fval"), Str("sval"), Int("from")}};
}

}  // namespace kxw
