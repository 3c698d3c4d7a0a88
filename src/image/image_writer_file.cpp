#include "image/image_writer_file.h"

#include "script/errors/error_report.h"

FILE* OpenImageOutput(const char* path) {
  FILE* file = path ? std::fopen(path, "wb") : nullptr;
  if (!file) ErrorBox(nullptr, "File Create Error.");
  return file;
}

int CloseImageOutput(FILE* file, const char* path, int result) {
  if (result == 0 && (std::fflush(file) != 0 || std::ferror(file))) result = -2;
  if (std::fclose(file) != 0 && result == 0) result = -2;
  if (result != 0) std::remove(path);
  return result;
}
