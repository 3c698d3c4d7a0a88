/*
 * The file's bytes are read and freed at once, the record stays untouched, and loading ends in
 * failure.
 */
#include "image/psd_decoder.h"

#include <cstdlib>

#include "script/data/named_file.h"
#include "script/errors/error_report.h"

int LoadPsd(FileSource* source, CgRecord*, const char* name) {
  if (ReadNamedFile(source, name, 1, 0) != 0) return -1;
  std::free(source->data);
  source->data = nullptr;
  return RaiseScriptErrorF(100220, 1, name);
}
