// The desktop's default application for a file, and Windows-style argument texts: what the error
// dialog's editor jump needs to start the author's editor, and the name the file query answers for a
// document (documents themselves go to the desktop's opener, which reads the desktop entries).
//
// FindDefaultApplication goes to the installed backend (the freedesktop.org lists, installed by
// GuiStart; a fake in tests). Without one no application is found.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The program that the desktop opens the file `path` (a host path) with: an absolute program path, or
// empty when none is found.
std::string FindDefaultApplication(const std::string& path);

// Splits an argument text into arguments: blanks separate them, double quotes group (and are removed).
std::vector<std::string> SplitArgumentText(std::string_view text);

struct DefaultAppBackend {
  std::string (*find)(void* ctx, const std::string& path);
  void* ctx;
};

// Installs `backend` (null restores the default: no application).
void SetDefaultAppBackend(const DefaultAppBackend* backend);
