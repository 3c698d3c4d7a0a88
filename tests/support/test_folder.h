// A fresh folder under /tmp for the files one test writes, removed when the test ends.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

// Makes "/tmp/<prefix>XXXXXX" into `folder` and keeps the working folder in `old_cwd`. False when
// no folder could be made.
inline bool MakeTestFolder(const char* prefix, std::string* folder, std::string* old_cwd) {
  std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return false;
  *folder = pattern;
  *old_cwd = std::filesystem::current_path().string();
  return true;
}

// Returns to `old_cwd` and removes `folder` with everything in it.
inline void RemoveTestFolder(const std::string& folder, const std::string& old_cwd) {
  std::filesystem::current_path(old_cwd);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
