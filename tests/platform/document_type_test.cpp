// Which files are documents a desktop shows: the allow-list of types, the two views of a file (its
// name and its content) through the fake database and through Qt's, and files that are no files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/document_type.h"
#include "platform/fake/fake_document_type.h"
#include "platform/gui_pump.h"
#include "support/test_folder.h"
#include "support/writer/image_png_builder.h"
#include "support/writer/sound_builder.h"

namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The start of a 64-bit ELF executable: the content of a native program.
std::string ElfHead() {
  std::string elf("\x7f" "ELF\x02\x01\x01", 7);
  elf.resize(64, '\0');
  elf[16] = 2;  // ET_EXEC
  elf[18] = 62;  // x86-64
  return elf;
}

// A zip archive holding one stored entry: jar, docx and zip files all start so.
std::string ZipWith(const std::string& entry, const std::string& data) {
  std::string z("PK\x03\x04\x0a\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14);
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) z += static_cast<char>(v >> (8 * i));
  };
  auto u16 = [&](uint16_t v) {
    z += static_cast<char>(v);
    z += static_cast<char>(v >> 8);
  };
  u32(0);  // crc, not checked by the type
  u32(static_cast<uint32_t>(data.size()));
  u32(static_cast<uint32_t>(data.size()));
  u16(static_cast<uint16_t>(entry.size()));
  u16(0);
  return z + entry + data;
}

class DocumentTypes : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeTestFolder("kx_doctype_", &folder_, &old_cwd_)); }
  void TearDown() override {
    SetDocumentTypeBackend(nullptr);
    RemoveTestFolder(folder_, old_cwd_);
  }
  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // IsShownDocument on `path` opened as the shell opens it, -1 when it cannot be opened.
  static int Shown(const std::string& path, const std::string& name) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    const bool shown = IsShownDocument(fd, name);
    close(fd);
    return shown ? 1 : 0;
  }

  std::string folder_, old_cwd_;
};

TEST(ShownTypes, OnlyTypesADesktopShowsByTheirOwnName) {
  for (const char* type : {"text/plain", "text/html", "application/pdf", "image/png", "image/svg+xml", "audio/x-wav",
                           "audio/ogg", "video/mp4"}) {
    EXPECT_TRUE(IsShownType(type)) << type;
  }
  // Scripts and programs are kinds of text or of archives: their own names are what count.
  for (const char* type : {"", "image/", "text/csv", "text/x-python", "application/x-shellscript", "application/x-desktop",
                           "application/x-ms-dos-executable", "application/x-executable", "application/zip",
                           "application/x-java-archive", "application/octet-stream", "application/x-zerosize",
                           "inode/directory", "text/plainx", "xtext/plain", "Text/Plain", "imagex/png"}) {
    EXPECT_FALSE(IsShownType(type)) << type;
  }
}

// Both views must be shown types, every type a name gives included; a file nobody knows is none.
TEST_F(DocumentTypes, BothViewsMustBeShownTypes) {
  InstallFakeDocumentTypes();
  TheFakeDocumentTypes.by_extension = {{"txt", {"text/plain"}},
                                       {"ts", {"video/mp2t", "text/vnd.trolltech.linguist"}},
                                       {"csv", {"text/csv"}}};
  TheFakeDocumentTypes.by_content = {{"words", "text/plain"}, {"#!/bin/sh\n", "application/x-shellscript"}};
  struct Case {
    const char* name;
    const char* content;
    int shown;
  };
  const Case cases[] = {
      {"a.txt", "words", 1},      {"b.txt", "#!/bin/sh\n", 0}, {"c.csv", "words", 0},
      {"d.ts", "words", 0},       {"e.kxq", "words", 0},       {"noext", "words", 0},
      {"f.txt", "unknown", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(Write(c.name, c.content), c.name), c.shown) << c.name;
  // The content view reads the head of the file, not the whole of a large one.
  Write("big.txt", std::string(kDocumentHeadBytes + 100, 'w'));
  EXPECT_EQ(Shown(folder_ + "/big.txt", "big.txt"), 0);
  EXPECT_EQ(TheFakeDocumentTypes.heads_asked.back().size(), kDocumentHeadBytes);
  RemoveFakeDocumentTypes();
  EXPECT_EQ(Shown(folder_ + "/a.txt", "a.txt"), 0);
}

// A FIFO or a folder is no document, and asking never blocks on a FIFO without a writer.
TEST_F(DocumentTypes, OnlyRegularFiles) {
  InstallFakeDocumentTypes();
  TheFakeDocumentTypes.by_extension = {{"txt", {"text/plain"}}};
  ASSERT_EQ(mkfifo((folder_ + "/pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((folder_ + "/folder.txt").c_str(), 0700), 0);
  EXPECT_EQ(Shown(folder_ + "/pipe.txt", "pipe.txt"), 0);
  EXPECT_EQ(Shown(folder_ + "/folder.txt", "folder.txt"), 0);
  EXPECT_FALSE(IsShownDocument(-1, "a.txt"));
  EXPECT_TRUE(TheFakeDocumentTypes.heads_asked.empty());
}

// The system's shared-mime-info database through Qt, on the files a game ships.
TEST_F(DocumentTypes, TheDesktopDatabaseOnWhatGamesShip) {
  SetDocumentTypeBackend(GuiDocumentTypeBackend());
  kxw::PngFixture png;
  png.width = 2;
  png.samples = {1, 2, 3, 4, 5, 6};
  kxw::WavSpec wav;
  wav.data = kxw::ConstantPcm16(16, 2, 0);
  const std::string html = "<!DOCTYPE html>\n<html><head><title>Manual</title></head><body>How to play</body></html>\n";
  const std::string pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
  struct Case {
    const char* name;
    std::string content;
    int shown;
  };
  const std::vector<Case> cases = {
      {"readme.txt", "Thank you for playing.\n", 1},
      {"manual.html", html, 1},
      {"Manual.HTM", html, 1},
      {"manual.pdf", pdf, 1},
      {"title.png", Text(kxw::BuildPng(png)), 1},
      {"theme.wav", Text(kxw::WavFile(wav)), 1},
      // Named as text but holding a page: both are shown types.
      {"notes.txt", html, 1},
      // A program or a script under a document's name, and documents that run things.
      {"notes.txt", ElfHead(), 0},
      {"title.png", ElfHead(), 0},
      {"readme.txt", "#!/bin/sh\nrm -rf ~\n", 0},
      {"manual.html", "[Desktop Entry]\nType=Application\nExec=sh -c x\n", 0},
      {"setup.exe", std::string("MZ\x90\0\x03\0\0\0", 8) + std::string(120, '\0'), 0},
      {"setup.exe", ElfHead(), 0},
      {"data.csv", "name,score\nkx,10\n", 0},
      {"start.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=sh\n", 0},
      {"install.sh", "#!/bin/sh\necho\n", 0},
      {"game.jar", ZipWith("META-INF/MANIFEST.MF", "Main-Class: x\n"), 0},
      {"extras.zip", ZipWith("a.txt", "a"), 0},
      {"letter.docx", ZipWith("[Content_Types].xml", "<Types/>"), 0},
      {"x.py", "print(1)\n", 0},
      {"README", "no name to go by\n", 0},
      {"empty.txt", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.content);
    EXPECT_EQ(Shown(path, c.name), c.shown);
    std::remove(path.c_str());
  }
}

}  // namespace
