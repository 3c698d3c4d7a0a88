// PSD files are recognised by their type but never decoded.
#pragma once

struct CgRecord;
struct FileSource;

// Reads the file through the named-file reader, then refuses it with 100220 (severity 1). Always -1.
int LoadPsd(FileSource* source, CgRecord* record, const char* name);
