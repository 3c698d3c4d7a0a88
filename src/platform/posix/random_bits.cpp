#include "platform/random_bits.h"

#include <sys/random.h>

#include <cerrno>

bool RandomBits64(uint64_t* bits) {
  ssize_t n;
  // Up to 256 bytes come whole once the pool is ready; only a signal can cut the wait short.
  while ((n = getrandom(bits, sizeof *bits, 0)) < 0 && errno == EINTR) {}
  return n == static_cast<ssize_t>(sizeof *bits);
}
