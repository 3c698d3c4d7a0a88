// Fuzzes the compiler link's data-block walk: the first four bytes are the announced file count, the
// rest the block. Every record taken lies inside the block with its name's NUL inside too, and a
// refused block leaves the table empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "script/data/compiler_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t count = 0;
  std::memcpy(&count, data, 4);
  std::vector<uint8_t> block(data + 4, data + size);
  CompilerFileTableRecord table;
  const int r = BuildCompilerFileTable(std::move(block), count, &table);
  if (r != 0) {
    if (!table.files.empty() || !table.buffer.empty()) std::abort();
    return 0;
  }
  if (table.files.size() != count) std::abort();
  const uint8_t* begin = table.buffer.data();
  const uint8_t* end = begin + table.buffer.size();
  for (const CompilerFileRecord& f : table.files) {
    const auto* name = reinterpret_cast<const uint8_t*>(f.name);
    if (name < begin || name >= end) std::abort();
    if (std::memchr(name, 0, static_cast<size_t>(end - name)) == nullptr) std::abort();
    if (f.length > 0 && (f.data < begin || f.data + f.length > end)) std::abort();
  }
  return 0;
}
