// Typing a full message text (8190 bytes of two-byte characters, delay 0) in one step of the message
// text with smooth glyphs, against the same characters rendered by FreeType alone (anti-aliased, at
// the glyph size) and blended into a picture of the same size with a plain alpha blend. Prints the
// ratio. Uses the installed fonts; the engine takes its default face, the reference the same file.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/font_table.h"
#include "graphics/message_text.h"
#include "platform/fonts.h"
#include "platform/text_sjis.h"
#include "ratio_reporter.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

constexpr int32_t kW = 2048, kH = 1024, kSize = 20;

// Whole sentences go in first, then copies of the first two-byte character fill the rest. The
// sentence has 33 characters, 66 bytes, so 124 copies make 8184 bytes and three more characters
// reach 8190.
std::string Text() {
  const std::string line = Utf8ToCp932("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。");
  std::string text;
  while (text.size() + line.size() <= static_cast<size_t>(kMessageTextMax)) text += line;
  while (text.size() + 2 <= static_cast<size_t>(kMessageTextMax)) text += line.substr(0, 2);
  return text;
}

// One zeroed context for the whole run, shared by FillMessage, which sets its wait, and the step,
// which is given it.
ScriptThreadContext* Thread() {
  static auto* thread = static_cast<ScriptThreadContext*>(std::calloc(1, sizeof(ScriptThreadContext)));
  return thread;
}

ObjectTreeNode* g_layer = nullptr;

// Sets the message up afresh, so that each timed step types the same text from the same pen
// position. The buffers are reset before the new text and its codes go in.
void FillMessage(const std::string& text) {
  MessageTextRecord& m = MessageTextObject;
  m.consumed = 1;
  ResetMessageTextBuffers();
  m.pen_x = m.pen_y = 0;
  std::memcpy(m.text, text.data(), text.size());
  m.text_length = static_cast<int32_t>(text.size());
  // One code for each two-byte character, 4095 for 8190 bytes; this holds only because Text()
  // contains no single-byte characters.
  for (size_t i = 0; i < text.size(); i += 2) AppendMessageCharCode(2);
  TerminateMessageBuffers();
  AppendMessageControlCode('E');
  Thread()->text_wait = 1;
}

void BM_EngineTyping(benchmark::State& state) {
  const std::string text = Text();
  for (auto _ : state) {
    // Refilling the message is preparation and stays out of the measured time.
    state.PauseTiming();
    FillMessage(text);
    state.ResumeTiming();
    StepMessageText(Thread());
  }
  // FillMessage set the wait to 1 and the pen to 0, so a cleared wait together with a pen that
  // moved down shows that the last step went through the lines.
  if (Thread()->text_wait || MessageTextObject.pen_y == 0) state.SkipWithError("the text was not typed whole");
}

// ---- The reference ---------------------------------------------------------------------------------

struct Reference {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<uint32_t> codes;
  // Four bytes per pixel, zeroed once. Iterations draw over the earlier result, which doesn't
  // change the work, as the blend has no branch on pixel values.
  std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(kW) * kH * 4);
};
Reference ref;

bool LoadReference(const char* family) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* file = nullptr;
  int index = 0;
  // `file` points into `match`, so the pattern is destroyed only after FT_New_Face has used the
  // path.
  if (!match || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return false;
  // Selects the face within a font collection; `index` stays 0 if the pattern has none.
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  const bool ok = FT_Init_FreeType(&ref.library) == 0 &&
                  FT_New_Face(ref.library, reinterpret_cast<const char*>(file), index, &ref.face) == 0 &&
                  FT_Set_Pixel_Sizes(ref.face, 0, kSize) == 0;
  FcPatternDestroy(match);
  return ok;
}

void BM_FreetypeAndBlend(benchmark::State& state) {
  for (auto _ : state) {
    int32_t x = 0, y = 0;
    for (uint32_t code : ref.codes) {
      if (FT_Load_Char(ref.face, code, FT_LOAD_RENDER) != 0) continue;
      const FT_Bitmap& b = ref.face->glyph->bitmap;
      // Every glyph advances by 20 pixels. The last column starts at x = 2020, since 2040 + 22
      // passes 2048, so a row holds 102 glyphs and 4095 of them take 41 rows, 820 of the 1024
      // lines.
      if (x + kSize + 2 >= kW) {
        x = 0;
        y += kSize;
      }
      const int32_t top = y + kSize - 3 - ref.face->glyph->bitmap_top;
      for (uint32_t r = 0; r < b.rows; ++r) {
        const int32_t py = top + static_cast<int32_t>(r);
        // Bearings can push part of a glyph over the picture's edge, so rows and columns are
        // clipped one by one.
        if (py < 0 || py >= kH) continue;
        for (uint32_t c = 0; c < b.width; ++c) {
          const int32_t px = x + ref.face->glyph->bitmap_left + static_cast<int32_t>(c);
          if (px < 0 || px >= kW) continue;
          uint8_t* p = ref.pixels.data() + (static_cast<size_t>(py) * kW + px) * 4;
          const uint32_t a = b.buffer[r * b.pitch + c];
          // Moves each colour byte toward 255, white text, by the coverage: with a = 128, 0
          // becomes 128, and a second pass gives 128 + 127 * 128 / 255 = 191.
          for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(p[k] + ((255 - p[k]) * a) / 255);
          p[3] = static_cast<uint8_t>(p[3] + ((255 - p[3]) * a) / 255);
        }
      }
      x += kSize;
    }
    benchmark::DoNotOptimize(ref.pixels.data());
  }
}

}  // namespace

// UseRealTime counts wall time and adds "/real_time" to the benchmark's name, which the names
// given to PrintRatio must include.
BENCHMARK(BM_EngineTyping)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FreetypeAndBlend)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SetFontBackend(FreetypeFontBackend());
  EnumerateFonts();
  InitMessageText();
  ResetTestCgTree(kW, kH);
  AddTestCgFolder("W0", 0, kW, kH);
  g_layer = AddTestCg("W0/text", 1, kW, kH, 0);
  MessageTextObject.layer = g_layer;
  MessageTextObject.char_delay = 0;
  std::printf("engine face: %s\n", FontSlotFaceName());
  if (!LoadReference((std::string(FontSlotFaceName()) + ":lang=ja").c_str())) {
    std::printf("no reference face\n");
    return 1;
  }
  // FreeType looks characters up by Unicode code point, so the text is converted and decoded
  // before timing starts.
  const std::string utf8 = Cp932ToUtf8(Text());
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t b = static_cast<uint8_t>(utf8[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The mask drops the length bits of the lead byte. For E5 90 BE, n = 3 and the mask is 0x0F:
    // 5, then 0x150, then 0x543E.
    uint32_t code = n == 1 ? b : b & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) code = code << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    ref.codes.push_back(code);
    i += n;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios (below 1: the engine is faster)\n");
  reporter.PrintRatio("engine typing / FreeType and blend", "BM_EngineTyping/real_time",
                      "BM_FreetypeAndBlend/real_time");
  benchmark::Shutdown();
  ReleaseTextImageSlots();
  ClearTestCgTree();
  return 0;
}
