// What the movie and Flash commands share: the path keyword 0 and the rectangle keywords 2 to 5
// (x, y, width, height in the main window's logical units).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

struct MediaRectFields {
  std::atomic<int32_t>* x;
  std::atomic<int32_t>* y;
  std::atomic<int32_t>* width;
  std::atomic<int32_t>* height;
};

// The main window's logical size; 0, 0 before it exists.
void MainLogicalSize(int32_t* width, int32_t* height);

// The rectangle keywords the command was given, each with its assignment operator.
void ApplyMediaRectArgs(const MediaRectFields& rect);

// A new definition: the rectangle keywords not given take 0, 0 and the main window's logical size.
void DefaultMediaRect(const MediaRectFields& rect);

// Keyword 0's path, normalised, into `path` (`path_size` bytes, terminator included) when it fits and
// opens as a loose file: true. Otherwise 104060 is raised and the result is false.
bool StoreMediaPath(char* path, int32_t path_size);
