// The script commands that reach the file system: saving a CG as a picture, folders, copies, deleting
// save data, opening files through the desktop, loading files into the run-time lists, and queries.
#pragma once
#include <cstdint>

int32_t CmdFile();       // slot 15
int32_t CmdFileQuery();  // slot 16
