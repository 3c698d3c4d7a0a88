// Facts about the machine and the process that the scripts can read: the local date and time, the
// memory, the user's folders, the desktop and the command-line arguments. Tests install a fake.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Fields in the order of a Windows SYSTEMTIME.
struct HostDateTime {
  uint16_t year;
  uint16_t month;        // 1..12
  uint16_t day_of_week;  // 0 Sunday
  uint16_t day;          // 1..31
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t millisecond;
};

struct HostMemoryStatus {
  uint32_t load_percent;  // share of physical memory in use
  uint64_t total_physical;
  uint64_t available_physical;
};

struct HostDesktop {
  int32_t width;
  int32_t height;
  int32_t depth;    // bits per pixel
  int32_t refresh;  // Hz
};

struct HostFactsBackend {
  void (*local_time)(void* ctx, HostDateTime* out);
  void (*memory)(void* ctx, HostMemoryStatus* out);
  std::string (*app_data_folder)(void* ctx);   // host path (UTF-8), no trailing '/'
  std::string (*documents_folder)(void* ctx);  // host path (UTF-8), no trailing '/'
  void (*desktop)(void* ctx, HostDesktop* out);
  std::vector<std::string> (*arguments)(void* ctx);  // as the process got them (UTF-8), [0] the program
  void* ctx;
};

void HostLocalTime(HostDateTime* out);
void HostMemory(HostMemoryStatus* out);
std::string HostAppDataFolder();
std::string HostDocumentsFolder();
void HostDesktopGeometry(HostDesktop* out);
// The command-line arguments as Shift-JIS texts (characters without a code page 932 form become '?').
std::vector<std::string> HostCommandLineArgs();

// Installs `backend` (null restores the real machine).
void SetHostFactsBackend(const HostFactsBackend* backend);
// The real machine (the default).
const HostFactsBackend* MachineHostFactsBackend();
