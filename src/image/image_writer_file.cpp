#include "image/image_writer_file.h"

#include <sys/stat.h>

#include "script/errors/error_report.h"

FILE* OpenImageOutput(const char* path) {
  FILE* file = path ? std::fopen(path, "wb") : nullptr;
  if (!file) {
    ErrorBox(nullptr, "File Create Error.");
    return nullptr;
  }
  // A new file is made without execute bits; a picture written over a program takes them away.
  struct stat st;
  if (fstat(fileno(file), &st) == 0 && (st.st_mode & 07111) != 0) fchmod(fileno(file), st.st_mode & 0666);
  return file;
}

int CloseImageOutput(FILE* file, const char* path, int result) {
  if (result == 0 && (std::fflush(file) != 0 || std::ferror(file))) result = -2;
  if (std::fclose(file) != 0 && result == 0) result = -2;
  if (result != 0) std::remove(path);
  return result;
}
