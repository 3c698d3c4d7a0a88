#include "image/image_writer_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/confined_open.h"
#include "script/errors/error_report.h"

FILE* OpenImageOutput(const char* path) {
  // Beneath the write roots, replacing an existing regular file; a FIFO, a device or a final link of
  // that name is refused without waiting on it.
  const int fd = path ? OpenForWrite(path, O_WRONLY | O_CREAT | O_TRUNC, 0666) : -1;
  struct stat st;
  FILE* file = fd >= 0 && fstat(fd, &st) == 0 ? fdopen(fd, "wb") : nullptr;
  if (!file) {
    if (fd >= 0) close(fd);
    ErrorBox(nullptr, "File Create Error.");
    return nullptr;
  }
  // A new file is made without execute bits; a picture written over a program takes them away.
  if ((st.st_mode & 07111) != 0) fchmod(fd, st.st_mode & 0666);
  return file;
}

int CloseImageOutput(FILE* file, const char* path, int result) {
  if (result == 0 && (std::fflush(file) != 0 || std::ferror(file))) result = -2;
  if (std::fclose(file) != 0 && result == 0) result = -2;
  if (result != 0) {
    std::string last;
    const int folder = OpenParentConfined(path, RootAccess::kWrite, &last);
    if (folder >= 0) {
      unlinkat(folder, last.c_str(), 0);
      close(folder);
    }
  }
  return result;
}
