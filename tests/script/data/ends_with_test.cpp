// The suffix test: only the very end of the name counts, in either case.
#include "script/data/ends_with.h"

#include <gtest/gtest.h>

namespace {

TEST(EndsWith, OnlyTheLastCharactersCount) {
  struct Case {
    const char* text;
    const char* suffix;
    uint8_t expected;
  };
  const Case cases[] = {
      {"shot.png", ".png", 1},
      {"SHOT.PNG", ".png", 1},
      {"shot.png", ".PNG", 1},
      {".png", ".png", 1},
      {"save01.sd", ".sd", 1},
      {"a.png.sd", ".sd", 1},
      // The suffix inside a longer ending, or not the last one, is no match.
      {"shot.pngx", ".png", 0},
      {"mypng", ".png", 0},
      {"a.sd.png", ".sd", 0},
      {"save01.sdx", ".sd", 0},
      {"data\\save.sd\\x", ".sd", 0},
      // Shorter than the suffix, empty, or missing.
      {"png", ".png", 0},
      {"", ".sd", 0},
      {"x", "", 1},
      {nullptr, ".sd", 0},
      {"x.sd", nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EndsWith(c.text, c.suffix), c.expected)
        << (c.text ? c.text : "(null)") << " / " << (c.suffix ? c.suffix : "(null)");
  }
}

}  // namespace
