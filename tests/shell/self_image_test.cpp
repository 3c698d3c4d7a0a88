// The program's own size: the end of its ELF image, refused for anything malformed.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/self_image.h"
#include "shell/tiny_elf.h"

namespace {

// A file that cannot be opened gives an empty vector. The extra parentheses around the first
// iterator keep the line from being parsed as a function declaration.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Call sites name T because its size decides how many bytes are overwritten: a plain int literal
// for the 16-bit e_phnum would also destroy the field after it. The caller must keep offset +
// sizeof(T) inside the image.
template <class T>
void Patch(std::vector<uint8_t>* image, size_t offset, T value) {
  std::memcpy(image->data() + offset, &value, sizeof value);
}

TEST(SelfImageTest, TheRunningProgramIsWhollyItsImage) {
  std::string path;
  ASSERT_TRUE(ProgramFilePath(&path));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(ElfImageLength(path.c_str()), static_cast<uint32_t>(st.st_size));
  // Bytes appended after the image change nothing.
  std::vector<uint8_t> image = ReadAll(path);
  // Measured before the insert, which may move the vector's storage; data() is therefore fetched
  // again for the second measurement.
  const uint32_t length = ElfImageLengthOf(image.data(), image.size());
  image.insert(image.end(), {'K', 'X', 'E', 'R', 1, 2, 3, 4});
  EXPECT_EQ(ElfImageLengthOf(image.data(), image.size()), length);
}

TEST(SelfImageTest, AnImageEndsWhereItsFurthestPartEnds) {
  std::vector<uint8_t> elf = TinyElf();
  EXPECT_EQ(ElfImageLengthOf(elf.data(), elf.size()), elf.size());
  // Section headers placed before a later segment: the segment decides.
  Patch<uint64_t>(&elf, offsetof(Elf64_Ehdr, e_shoff), 0x40 + 2 * sizeof(Elf64_Phdr));
  std::vector<uint8_t> moved = elf;
  // Two program headers of 56 bytes follow the 0x40-byte file header, so the table now starts at
  // 0xB0. Its three 64-byte entries end at 0x170, below the expected end of 0x1C0.
  std::memcpy(moved.data() + 0x40 + 2 * sizeof(Elf64_Phdr), elf.data() + 0x200, 3 * sizeof(Elf64_Shdr));
  // Cuts off the old table at 0x200 but leaves 0x40 bytes beyond 0x1C0, so the result cannot
  // simply be the file size.
  moved.resize(0x200);
  EXPECT_EQ(ElfImageLengthOf(moved.data(), moved.size()), 0x1C0u);
}

TEST(SelfImageTest, MalformedImagesGiveZero) {
  const std::vector<uint8_t> good = TinyElf();
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>*);
  };
  const Case cases[] = {
      {"not ELF", [](std::vector<uint8_t>* e) { (*e)[1] = 'X'; }},
      {"cut inside the header", [](std::vector<uint8_t>* e) { e->resize(20); }},
      {"cut inside the section headers", [](std::vector<uint8_t>* e) { e->pop_back(); }},
      {"section headers past the end",
       [](std::vector<uint8_t>* e) { Patch<uint64_t>(e, offsetof(Elf64_Ehdr, e_shoff), 0xFFFFFFFFFFFFFF00ull); }},
      {"huge program header count",
       [](std::vector<uint8_t>* e) { Patch<uint16_t>(e, offsetof(Elf64_Ehdr, e_phnum), 0xFFFF); }},
      {"entry size too small",
       [](std::vector<uint8_t>* e) { Patch<uint16_t>(e, offsetof(Elf64_Ehdr, e_shentsize), 8); }},
      {"segment past the end",
       [](std::vector<uint8_t>* e) { Patch<uint64_t>(e, 0x40 + offsetof(Elf64_Phdr, p_filesz), 0x10000); }},
      {"section offset overflowing",
       [](std::vector<uint8_t>* e) {
         // The offset is 5 short of 2^64, so adding a section size of 5 or more wraps to a small
         // number. A check that only compares the wrapped sum with the file size would accept it.
         Patch<uint64_t>(e, 0x200 + sizeof(Elf64_Shdr) + offsetof(Elf64_Shdr, sh_offset), ~0ull - 4);
       }},
      {"other byte order", [](std::vector<uint8_t>* e) { (*e)[EI_DATA] = ELFDATA2MSB; }},
      {"unknown class", [](std::vector<uint8_t>* e) { (*e)[EI_CLASS] = 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps one kind of damage from hiding the next.
    std::vector<uint8_t> e = good;
    c.damage(&e);
    EXPECT_EQ(ElfImageLengthOf(e.data(), e.size()), 0u);
  }
  // Zero is also the answer when there is nothing to read: a null pointer with a nonzero length,
  // or a file that does not exist.
  EXPECT_EQ(ElfImageLengthOf(nullptr, 100), 0u);
  EXPECT_EQ(ElfImageLength("/nonexistent/kestrix"), 0u);
}

}  // namespace
