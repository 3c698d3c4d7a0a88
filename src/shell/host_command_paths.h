// Paths as the host-service commands take them from scripts: lower-cased (ASCII letters only) and
// with every '/' that is not the second byte of a two-byte character turned into '\'.
#pragma once
#include <cstddef>
#include <string>

// Buffers of the commands' names: a name must leave room for its NUL (and for what a command appends).
constexpr size_t kTextFileNameSize = 263;
constexpr size_t kFileNameSize = 260;
constexpr size_t kFolderChainSize = 288;

// Prepares `path` into `out`. false when the prepared name does not fit a buffer of `buffer_size`
// bytes with its NUL: such a name is refused, never cut (a shorter name could open another file).
bool PrepareCommandPath(const char* path, size_t buffer_size, std::string* out);
// Refuses a name that does not fit (error 104060 naming it, severity 1, as the file reader reports
// a missing file). Returns -1.
int RefuseLongName(const char* path);
