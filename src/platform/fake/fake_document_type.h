// A MIME database for tests: types by a name's last extension and by the whole content, as the test
// sets them, and the names and contents it was asked about.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct FakeDocumentTypes {
  std::mutex lock;
  std::map<std::string, std::vector<std::string>> by_extension;  // "txt" -> {"text/plain"}
  std::map<std::string, std::string> by_content;                 // the whole head -> its type
  std::vector<std::string> names_asked, heads_asked;
};

extern FakeDocumentTypes TheFakeDocumentTypes;

// Installs the fake knowing no type; RemoveFakeDocumentTypes restores the default.
void InstallFakeDocumentTypes();
void RemoveFakeDocumentTypes();
