/*
 * Turns a script's path into the form the commands work with and reports names that are too long.
 */
#include "shell/host_command_paths.h"

#include <cstdint>

#include "script/data/named_file.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"

bool PrepareCommandPath(const char* path, size_t buffer_size, std::string* out) {
  std::string s = path ? path : "";
  // One byte goes to the NUL: a 260-byte buffer takes 259. On refusal *out is left as it was.
  if (s.size() + 1 > buffer_size) return false;
  ToLowerSjis(s.data());
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    if (LeadByteTable[c] && i + 1 < s.size()) {
      ++i;
    } else if (c == '/') {
      s[i] = '\\';
    }
  }
  *out = std::move(s);
  return true;
}

int RefuseLongName(const char* path) { return RaiseScriptErrorF(104060, 1, path ? path : ""); }
