/*
 * Measures how many bytes of a file or memory buffer an ELF image takes up, and finds the path of
 * the running program. Both measuring functions fill an ImageReader for LengthOf, which checks the
 * identification bytes and picks the 32-bit or 64-bit ImageEnd. That walks the headers and keeps
 * the furthest end they name, so bytes appended after the image are not counted. A length of 0
 * means failure.
 */
#include "platform/self_image.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Reads `n` bytes at `offset` from a file or an in-memory image.
struct ImageReader {
  int fd = -1;
  const uint8_t* data = nullptr;
  uint64_t size = 0;

  // `data`, when set, is used in place of `fd`. The bound is checked by subtraction because offset
  // + n could wrap: with size 100, offset 90 and n 20, just 10 bytes remain and the read is
  // refused.
  bool Read(uint64_t offset, void* out, uint64_t n) const {
    if (offset > size || n > size - offset) return false;
    if (data) {
      std::memcpy(out, data + offset, n);
      return true;
    }
    uint8_t* p = static_cast<uint8_t*>(out);
    while (n > 0) {
      const ssize_t got = pread(fd, p, n, static_cast<off_t>(offset));
      if (got <= 0) return false;
      p += got;
      offset += static_cast<uint64_t>(got);
      n -= static_cast<uint64_t>(got);
    }
    return true;
  }
};

// A table of `count` entries of `entry_size` bytes at `offset` must lie inside the file.
bool TableEnd(const ImageReader& r, uint64_t offset, uint64_t count, uint64_t entry_size, uint64_t* end) {
  if (count == 0) return true;
  // The division keeps count * entry_size at or below the file size, so the product below cannot
  // overflow.
  if (entry_size == 0 || count > r.size / entry_size) return false;
  const uint64_t bytes = count * entry_size;
  if (offset > r.size || bytes > r.size - offset) return false;
  *end = std::max(*end, offset + bytes);
  return true;
}

// The extent [offset, offset + length) must lie inside the file.
bool ExtentEnd(const ImageReader& r, uint64_t offset, uint64_t length, uint64_t* end) {
  if (length == 0) return true;
  if (offset > r.size || length > r.size - offset) return false;
  *end = std::max(*end, offset + length);
  return true;
}

template <class Ehdr, class Phdr, class Shdr>
uint64_t ImageEnd(const ImageReader& r) {
  Ehdr eh;
  if (!r.Read(0, &eh, sizeof eh)) return 0;
  uint64_t end = sizeof eh;
  // Entries may be larger than the struct, since the loops step by the stated size; with smaller
  // ones a read would run into the next entry.
  if (eh.e_phnum > 0 && eh.e_phentsize < sizeof(Phdr)) return 0;
  if (eh.e_shnum > 0 && eh.e_shentsize < sizeof(Shdr)) return 0;
  if (!TableEnd(r, eh.e_phoff, eh.e_phnum, eh.e_phentsize, &end)) return 0;
  if (!TableEnd(r, eh.e_shoff, eh.e_shnum, eh.e_shentsize, &end)) return 0;
  for (uint64_t i = 0; i < eh.e_phnum; ++i) {
    Phdr ph;
    if (!r.Read(eh.e_phoff + i * eh.e_phentsize, &ph, sizeof ph)) return 0;
    if (!ExtentEnd(r, ph.p_offset, ph.p_filesz, &end)) return 0;
  }
  for (uint64_t i = 0; i < eh.e_shnum; ++i) {
    Shdr sh;
    if (!r.Read(eh.e_shoff + i * eh.e_shentsize, &sh, sizeof sh)) return 0;
    // A NOBITS section such as .bss has a size but no bytes in the file, so counting it would push
    // the end too far.
    if (sh.sh_type == SHT_NOBITS || sh.sh_type == SHT_NULL) continue;
    if (!ExtentEnd(r, sh.sh_offset, sh.sh_size, &end)) return 0;
  }
  return end;
}

uint32_t LengthOf(const ImageReader& r) {
  unsigned char ident[EI_NIDENT];
  if (!r.Read(0, ident, sizeof ident)) return 0;
  if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return 0;
  // Only images of this machine's byte order are read; the fields are used as they stand.
  const bool little = ident[EI_DATA] == ELFDATA2LSB;
  if (little != (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)) return 0;
  uint64_t end = 0;
  if (ident[EI_CLASS] == ELFCLASS64) {
    end = ImageEnd<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(r);
  } else if (ident[EI_CLASS] == ELFCLASS32) {
    end = ImageEnd<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(r);
  }
  return end > UINT32_MAX ? 0 : static_cast<uint32_t>(end);
}

}  // namespace

bool ProgramFilePath(std::string* out) {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return false;
    // readlink cuts a long path silently and adds no terminator, so a full buffer may hold a
    // partial path; the buffer then doubles, from 4096 bytes up to 1 MiB.
    if (static_cast<size_t>(n) < buf.size()) {
      out->assign(buf.data(), static_cast<size_t>(n));
      return true;
    }
    if (buf.size() >= (1u << 20)) return false;
    buf.resize(buf.size() * 2);
  }
}

uint32_t ElfImageLength(const char* host_path) {
  const int fd = open(host_path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ImageReader r;
  r.fd = fd;
  const off_t size = lseek(fd, 0, SEEK_END);
  uint32_t length = 0;
  if (size > 0) {
    r.size = static_cast<uint64_t>(size);
    length = LengthOf(r);
  }
  close(fd);
  return length;
}

uint32_t ElfImageLengthOf(const uint8_t* data, uint64_t size) {
  ImageReader r;
  r.data = data;
  // Size 0 for null data makes the first read fail its bound check before it could turn to the
  // unset descriptor.
  r.size = data ? size : 0;
  return LengthOf(r);
}
