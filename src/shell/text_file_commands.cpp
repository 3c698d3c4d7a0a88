/*
 * Runs the two script commands that read a comma-separated text file, one storing its fields in an
 * array and the other counting fields or lines. Each decodes its arguments first, because the
 * argument helpers depend on that, then loads the whole file and frees the data itself once the
 * walk is over.
 */
#include "shell/text_file_commands.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "script/data/named_file.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "shell/host_command_paths.h"
#include "shell/text_file_fields.h"

namespace {

constexpr uint32_t kKwFile = 0, kKwLine = 1, kKwArray = 2, kKwCountInto = 3;

// Reads the file named by keyword 0 whole (packs, run-time lists and loose files; errors reported).
// 0 with `source` holding the data, or -1.
int ReadTextFile(FileSource* source) {
  std::string name;
  const char* given = ArgGiven(kKwFile) ? ArgStrValue(kKwFile) : "";
  if (!PrepareCommandPath(given, kTextFileNameSize, &name)) return RefuseLongName(given);
  *source = FileSource{};
  return ReadNamedFile(source, name.c_str(), 1, 1) == 0 ? 0 : -1;
}

struct ArrayStore {
  uint32_t var_id;
  int64_t element;
};

void StoreField(void* ctx, const char* text, size_t length) {
  auto* s = static_cast<ArrayStore*>(ctx);
  // The field is stored as a text: a NUL byte in the file ends it.
  if (const void* nul = std::memchr(text, 0, length))
    length = static_cast<size_t>(static_cast<const char*>(nul) - text);
  // The index moves on for empty fields too, so "a", "" and "b" land in elements 0, 1 and 2.
  StoreStringValue(s->var_id, s->element++, text, static_cast<uint32_t>(length));
}

}  // namespace

int32_t CmdTextFileRead() {
  if (DecodeCommandArgs(kSlotTextFileRead) != 0) return -1;
  FileSource source;
  if (ReadTextFile(&source) != 0) return -1;
  const int64_t selected = ArgGiven(kKwLine) ? ArgIntValue(kKwLine) : 0;
  if (ArgGiven(kKwArray)) {
    // Only the variable is taken from the reference; filling starts at element 0 whatever element
    // the script named.
    ArrayStore store{ArgVarRef(kKwArray).var_id, 0};
    WalkTextFields(reinterpret_cast<const char*>(source.data), source.size, selected, FieldSink{StoreField, &store});
  }
  std::free(source.data);
  return 0;
}

int32_t CmdTextFileCount() {
  if (DecodeCommandArgs(kSlotTextFileCount) != 0) return -1;
  // Here the array keyword merely selects counting by field, and nothing is stored in it. With it,
  // the line keyword picks the line; alone, the line keyword counts the lines of the whole file
  // and its value is not read.
  const bool by_field = ArgGiven(kKwArray), by_line = ArgGiven(kKwLine);
  // With neither keyword the file is not opened and the count variable keeps its value.
  if (!by_field && !by_line) return 0;
  FileSource source;
  if (ReadTextFile(&source) != 0) return -1;
  const char* text = reinterpret_cast<const char*>(source.data);
  int64_t count = 0;
  if (by_field) {
    count = CountTextFields(text, source.size, by_line ? ArgIntValue(kKwLine) : 0);
  } else {
    count = CountTextLines(text, source.size);
  }
  std::free(source.data);
  if (ArgGiven(kKwCountInto))
    SetArrayElementInt(ArgVarRef(kKwCountInto).var_id, ArgVarRef(kKwCountInto).element, count);
  return 0;
}
