// The desktop's default application for a file, and Windows-style argument texts: what the error
// dialog's editor jump needs to start the author's editor.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The program that the desktop opens the file `path` (a host path) with, as found through the file's
// MIME type and the freedesktop.org lists (mimeapps.list, then the desktop files' own MIME types): an
// absolute program path, or empty when none is found.
std::string FindDefaultApplication(const std::string& path);

// Splits an argument text into arguments: blanks separate them, double quotes group (and are removed).
std::vector<std::string> SplitArgumentText(std::string_view text);
