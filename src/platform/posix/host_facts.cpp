// Linux stand-ins: clock_gettime and localtime_r for the local time, sysinfo for the memory, the XDG
// base and user folders, and /proc/self/cmdline for the arguments.
#include "platform/host_facts.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "platform/event_pump.h"

namespace {

void RealLocalTime(void*, HostDateTime* out) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  // struct tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2 and
  // leaves as 2024 and 3.
  out->year = static_cast<uint16_t>(t.tm_year + 1900);
  out->month = static_cast<uint16_t>(t.tm_mon + 1);
  out->day_of_week = static_cast<uint16_t>(t.tm_wday);
  out->day = static_cast<uint16_t>(t.tm_mday);
  out->hour = static_cast<uint16_t>(t.tm_hour);
  out->minute = static_cast<uint16_t>(t.tm_min);
  out->second = static_cast<uint16_t>(t.tm_sec > 59 ? 59 : t.tm_sec);  // a leap second reads as 59
  // tv_nsec stays below 1000000000, so the quotient is 0 to 999. It comes from the same clock
  // reading as the seconds, so the two always belong together.
  out->millisecond = static_cast<uint16_t>(ts.tv_nsec / 1000000);
}

void RealMemory(void*, HostMemoryStatus* out) {
  struct sysinfo si {};
  *out = HostMemoryStatus{0, 0, 0};
  // A failed call leaves the zeros written above, so the caller never reads an unset field.
  if (sysinfo(&si) != 0) return;
  // The kernel counts in blocks of mem_unit bytes. A unit of 0 is read as 1, and the 64-bit type
  // keeps the products below from wrapping where unsigned long is 32 bits.
  const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
  out->total_physical = static_cast<uint64_t>(si.totalram) * unit;
  // Free memory plus the buffers the kernel gives back on demand, as Windows counts "available".
  out->available_physical = (static_cast<uint64_t>(si.freeram) + si.bufferram) * unit;
  // The subtraction below is unsigned: an available figure above the total would wrap to a huge
  // load.
  if (out->available_physical > out->total_physical) out->available_physical = out->total_physical;
  if (out->total_physical != 0) {
    // With 8000 bytes in total and 2000 available this gives 6000 * 100 / 8000 = 75; fractions are
    // dropped.
    out->load_percent =
        static_cast<uint32_t>((out->total_physical - out->available_physical) * 100 / out->total_physical);
  }
}

std::string HomeFolder() {
  // An empty HOME counts as unset. The password entry comes next, then the root folder, so the
  // result is never null.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// Stops at one character, so "/" stays "/" while "/data//" becomes "/data".
std::string StripSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string RealAppData(void*) {
  // A relative value is ignored, as the XDG base directory rules ask, and the default is used.
  if (const char* d = std::getenv("XDG_DATA_HOME"); d && d[0] == '/') return StripSlash(d);
  return HomeFolder() + "/.local/share";
}

// The documents folder of user-dirs.dirs ( XDG_DOCUMENTS_DIR="$HOME/Documents" ), else ~/Documents.
std::string RealDocuments(void*) {
  const std::string home = HomeFolder();
  std::string config;
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && c[0] == '/') {
    config = c;
  } else {
    config = home + "/.config";
  }
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(in, line)) {
    // The key has to start the line, so a line commented out with # is passed over.
    if (line.compare(0, key.size(), key) != 0) continue;
    const size_t end = line.rfind('"');
    // Without a closing quote, rfind lands on the key's own quote at index 18, below the key size
    // of 19. This test then keeps the length in substr from wrapping.
    if (end == std::string::npos || end < key.size()) break;
    std::string value = line.substr(key.size(), end - key.size());
    // With a home of /home/u, "$HOME/Documents" becomes "/home/u/Documents": the 5 characters of
    // the variable are replaced and the rest is kept.
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    if (!value.empty() && value[0] == '/') return StripSlash(value);
    break;
  }
  return home + "/Documents";
}

void RealDesktop(void*, HostDesktop* out) {
  DesktopSize(&out->width, &out->height);
  out->depth = 32;
  out->refresh = 60;
}

std::vector<std::string> RealArguments(void*) {
  std::vector<std::string> args;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  while (pos < all.size()) {
    const size_t end = all.find('\0', pos);
    // Each argument ends in a NUL. Two in a row give an empty argument, which is kept so that
    // later ones hold their positions, and a last one without a NUL runs to the end of the data.
    const size_t stop = end == std::string::npos ? all.size() : end;
    args.emplace_back(all, pos, stop - pos);
    pos = stop + 1;
  }
  return args;
}

constexpr HostFactsBackend kRealBackend = {RealLocalTime, RealMemory,    RealAppData, RealDocuments,
                                           RealDesktop,   RealArguments, nullptr};

}  // namespace

const HostFactsBackend* MachineHostFactsBackend() { return &kRealBackend; }
