// A clipboard that tests fill and read as another program would: UTF-8 text of any size.
#pragma once
#include <mutex>
#include <string>

struct FakeClipboard {
  std::mutex lock;
  bool has_text = false;
  std::string utf8;
  int sets = 0;  // how many times the engine put text there
};

extern FakeClipboard TheFakeClipboard;

// Installs the fake, empty; RemoveFakeClipboard restores the in-process clipboard.
void InstallFakeClipboard();
void RemoveFakeClipboard();
