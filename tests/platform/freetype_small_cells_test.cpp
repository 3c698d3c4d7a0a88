// The FreeType font service with a face whose cell is tall for its em, as math faces have: at a cell of
// one or two pixels its em rounds to no pixel and FreeType refuses the size. The only installed font is
// a copy of IPAGothic with such a cell (Windows ascent and descent 10000 units for an em of 2048).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fonts.h"

namespace {

constexpr const char* kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
void PutBe16(std::vector<uint8_t>* b, size_t at, uint16_t v) {
  (*b)[at] = static_cast<uint8_t>(v >> 8);
  (*b)[at + 1] = static_cast<uint8_t>(v);
}

class FreetypeSmallCellsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::filesystem::temp_directory_path() / ("kx_small_cells_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    std::ifstream in(kIpaGothic, std::ios::binary);
    std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(font.size(), 12u);
    // The OS/2 table's usWinAscent and usWinDescent (offsets 74 and 76) make the cell.
    const size_t tables = (size_t{font[4]} << 8) | font[5];
    bool patched = false;
    for (size_t i = 0; i < tables; ++i) {
      const size_t record = 12 + 16 * i;
      if (Be32(font, record) != 0x4F532F32) continue;  // "OS/2"
      const size_t os2 = Be32(font, record + 8);
      PutBe16(&font, os2 + 74, 8000);
      PutBe16(&font, os2 + 76, 2000);
      patched = true;
    }
    ASSERT_TRUE(patched);
    std::ofstream((folder_ / "tall.ttf").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    std::ofstream((folder_ / "fonts.conf").string())
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n<dir>"
        << folder_.string() << "</dir>\n<cachedir>" << (folder_ / "cache").string() << "</cachedir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", (folder_ / "fonts.conf").c_str(), 1);
    SetFontBackend(FreetypeFontBackend());
  }
  static void TearDownTestSuite() {
    SetFontBackend(nullptr);
    std::filesystem::remove_all(folder_);
  }

  // The ink of `text` drawn at cell height `cell` into a 64 x 64 bitmap; -1 when the face does not open.
  static int Ink(const char* text, int32_t cell) {
    FontHandle* font = FontOpen("IPAGothic", cell, false);
    if (!font) return -1;
    std::vector<uint8_t> bits(64 * 64 / 8, 0xFF);
    FontDraw(font, reinterpret_cast<const uint8_t*>(text), 1, bits.data(), 64);
    FontClose(font);
    int n = 0;
    for (uint8_t b : bits) n += 8 - __builtin_popcount(b);
    return n;
  }

  static std::filesystem::path folder_;
};

std::filesystem::path FreetypeSmallCellsTest::folder_;

TEST_F(FreetypeSmallCellsTest, AFaceOpensAtEveryCellHeight) {
  ASSERT_EQ(FontListFaces(nullptr, 0), 4);  // two names of the family, each for two scripts
  // At one and two pixels the em would round to none: the face opens at its smallest size.
  for (const int32_t cell : {1, 2}) {
    SCOPED_TRACE(cell);
    EXPECT_GE(Ink("A", cell), 0);
    EXPECT_LE(Ink("A", cell), 4);
    FontHandle* bold = FontOpen("IPAGothic", cell, true);
    EXPECT_NE(bold, nullptr);
    FontClose(bold);
  }
  // Larger cells keep their own size.
  EXPECT_GT(Ink("A", 3), 0);
  EXPECT_GT(Ink("A", 60), Ink("A", 20));
}

}  // namespace
