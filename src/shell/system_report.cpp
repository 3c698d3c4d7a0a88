/*
 * Answers start-up's questions about the machine with fixed values, except for the administrator
 * test, which also looks at the effective user id.
 */
#include "shell/system_report.h"

#include <unistd.h>

#include <cstdio>

#include "shell/startup.h"

uint8_t WindowsVersionCode() { return 255; }

uint8_t IsAdmin() {
  if (WindowsCode >= 20 && WindowsCode <= 39) return 1;
  return geteuid() == 0 ? 1 : 0;
}

int GetDirectXVersion(uint32_t* major, uint32_t* minor, char* letter) {
  if (major) *major = 0;
  if (minor) *minor = 0;
  if (letter) *letter = ' ';
  return 0;
}

void LogSystemInfo() { std::remove("info.txt"); }
