// Registry values in memory for tests: the text of a registry file, looked up as the real file is.
#pragma once
#include <string>

struct FakeRegistryRecord {
  std::string file_text;  // REGEDIT4 text, Shift-JIS
  int reads = 0;
};
extern FakeRegistryRecord FakeRegistry;

void InstallFakeRegistry(const std::string& file_text);
void RemoveFakeRegistry();
