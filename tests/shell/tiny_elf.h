// A small valid 64-bit ELF image for tests: header, two segments, a section with contents and one
// without, section headers last. Its image ends where the file ends.
#pragma once
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<uint8_t> TinyElf() {
  std::vector<uint8_t> out(0x200, 0);
  Elf64_Ehdr eh = {};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_EXEC;
  eh.e_machine = EM_X86_64;
  eh.e_phoff = sizeof(Elf64_Ehdr);
  eh.e_phentsize = sizeof(Elf64_Phdr);
  eh.e_phnum = 2;
  eh.e_shoff = 0x200;
  eh.e_shentsize = sizeof(Elf64_Shdr);
  eh.e_shnum = 3;
  std::memcpy(out.data(), &eh, sizeof eh);
  Elf64_Phdr ph[2] = {};
  ph[0].p_type = PT_LOAD;
  ph[0].p_filesz = 0x100;
  ph[1].p_type = PT_LOAD;
  ph[1].p_offset = 0x100;
  ph[1].p_filesz = 0x80;
  std::memcpy(out.data() + eh.e_phoff, ph, sizeof ph);
  Elf64_Shdr sh[3] = {};
  sh[1].sh_type = SHT_PROGBITS;
  sh[1].sh_offset = 0x180;
  sh[1].sh_size = 0x40;
  sh[2].sh_type = SHT_NOBITS;  // occupies no file bytes, whatever its size says
  sh[2].sh_offset = 0x1C0;
  sh[2].sh_size = 0x100000;
  out.resize(0x200 + sizeof sh);
  std::memcpy(out.data() + 0x200, sh, sizeof sh);
  return out;
}
