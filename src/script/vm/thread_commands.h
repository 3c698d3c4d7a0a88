// The script commands that start, end and query script threads.
#pragma once
#include <cstdint>

struct ObjectTreeNode;

int32_t CmdThreadStart();    // slot 77
int32_t CmdThreadEnd();      // slot 78
int32_t CmdThreadGetInfo();  // slot 79

// Looks a thread (a leaf) up by a resolved path from ThreadTreeRoot. 0 with *node null when there is
// no such thread; -1 when a folder on the way is missing (reported, 100230).
int FindThreadNode(const char* resolved_path, ObjectTreeNode** node);
