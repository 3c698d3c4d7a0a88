// The GIF decoder suite in the shared test data: every case's size, first frame, frame delays and
// loop count, read the way this engine reads a GIF (it shows the first image only, on a screen-sized
// canvas whose uncovered part is transparent).
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <map>
#include <sstream>

#include "image/gif_decoder.h"
#include "image/gif_frame.h"
#include "image_test_util.h"

namespace {

using kxt::TestCg;

const std::string kSuiteDir = std::string(KX_TESTDATA_DIR) + "/gifsuite";

using Section = std::map<std::string, std::string>;

// An ini file: section name -> key -> value, comments after '#' dropped.
std::map<std::string, Section> ReadConf(const std::string& path) {
  std::map<std::string, Section> out;
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos)
      out[section][line.substr(0, eq)] = line.substr(eq + 3);
    else if (line.back() == '=')
      out[section][line.substr(0, line.find(' '))] = "";
  }
  return out;
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> parts;
  std::stringstream ss(s);
  std::string part;
  while (std::getline(ss, part, ',')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// Expected pixels as R, G, B, A bytes, from a .rgba file or a .png file.
std::vector<uint8_t> ExpectedRgba(const Section& frame, uint32_t w, uint32_t h) {
  if (frame.count("pixels")) return kxt::ReadFileBytes(kSuiteDir + "/" + frame.at("pixels"));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string path = kSuiteDir + "/" + frame.at("image");
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) || image.width != w || image.height != h)
    out.clear();
  return out;
}

// How this engine departs from the suite's reading, case by case.
enum class Reading {
  kSame,                 // size, first frame, delays and loop count as the suite says
  kRefused,              // refused, where the suite shows a frame
  kOverSizeLimit,        // a screen side over 8192: refused with 100091
  kDecoded,              // shown, where the suite refuses the file
  kLaterImagesInFrame0,  // the suite's first frame combines several images; only the first is shown
};

const std::map<std::string, Reading> kReadings = {
    // A file without any image, and images whose code size and data are missing.
    {"no-data", Reading::kRefused},
    {"image-zero-width", Reading::kRefused},
    {"image-zero-height", Reading::kRefused},
    {"image-zero-size", Reading::kRefused},
    {"max-width", Reading::kOverSizeLimit},
    {"max-height", Reading::kOverSizeLimit},
    // A code that is not in the table stops its line only.
    {"invalid-code", Reading::kDecoded},
    // Indexes beyond the colour table read the palette's unset entries: black.
    {"invalid-colors", Reading::kDecoded},
    // The plain text extension is skipped; the image after it is the first image.
    {"plain-text", Reading::kDecoded},
    {"images-combine", Reading::kLaterImagesInFrame0},
    {"images-overlap", Reading::kLaterImagesInFrame0},
    {"animation-multi-image", Reading::kLaterImagesInFrame0},
    {"animation-multi-image-explicit-zero-delay", Reading::kLaterImagesInFrame0},
    {"dispose-restore-previous", Reading::kLaterImagesInFrame0},
};

int CountFrames(const TestCg& cg) {
  int n = 0;
  while (n < kCgFrameTableSize && cg.rec.frame_table && cg.rec.frame_table[n]) ++n;
  return n;
}

std::vector<std::string> SuiteCases() {
  std::vector<std::string> names;
  std::ifstream list(kSuiteDir + "/TESTS");
  std::string name;
  while (std::getline(list, name)) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

class GifSuite : public ::testing::TestWithParam<std::string> {};

TEST(GifSuiteList, IsPresent) { EXPECT_GT(SuiteCases().size(), 80u) << kSuiteDir; }

TEST_P(GifSuite, ReadsAsExpected) {
  const std::string& name = GetParam();
  auto conf = ReadConf(kSuiteDir + "/" + name + ".conf");
  const Section& config = conf["config"];
  const auto file = kxt::ReadFileBytes(kSuiteDir + "/" + config.at("input"));
  const auto frames = Split(config.at("frames"));
  const Reading reading = kReadings.count(name) ? kReadings.at(name) : Reading::kSame;
  TestCg cg;
  kxt::ErrorWatch errors;
  const int result = DecodeGif(file.data(), file.size(), &cg.rec, name.c_str());
  if (reading == Reading::kOverSizeLimit) {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errors.FirstCode(), 100091);
    return;
  }
  if (reading == Reading::kRefused || (frames.empty() && reading != Reading::kDecoded)) {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(cg.rec.pixels, nullptr);
    return;
  }
  ASSERT_EQ(result, 0);
  const uint32_t w = static_cast<uint32_t>(std::stoul(config.at("width")));
  const uint32_t h = static_cast<uint32_t>(std::stoul(config.at("height")));
  ASSERT_EQ(cg.rec.width, static_cast<int32_t>(w));
  ASSERT_EQ(cg.rec.height, static_cast<int32_t>(h));
  if (reading == Reading::kDecoded) return;

  // The first image, inside its own rectangle, against the suite's first frame.
  const GifFrameRecord* first = GifFrameRecordOf(cg.rec.frame_table[0]);
  const auto expected = ExpectedRgba(conf[frames[0]], w, h);
  ASSERT_EQ(expected.size(), size_t{w} * h * 4);
  int mismatches = 0;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* e = expected.data() + (size_t{y} * w + x) * 4;
      const uint32_t p = cg.Pixel(static_cast<int>(x), static_cast<int>(y));
      const bool inside =
          x >= static_cast<uint32_t>(first->left) && x < static_cast<uint32_t>(first->left + first->width) &&
          y >= static_cast<uint32_t>(first->top) && y < static_cast<uint32_t>(first->top + first->height);
      if (!inside) {
        if (p >> 24) ++mismatches;  // uncovered: transparent
        return;
      }
      if (reading == Reading::kLaterImagesInFrame0) return;
      const uint32_t want = e[3] == 0 ? 0 : (uint32_t{e[3]} << 24 | uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2]);
      if ((e[3] == 0 ? (p >> 24) : p) != want) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);

  // Delays, when every suite frame is one image; the loop count of the looping extension.
  const int images = CountFrames(cg);
  if (images == static_cast<int>(frames.size())) {
    for (int i = 0; i < images; ++i) {
      const Section& f = conf[frames[static_cast<size_t>(i)]];
      const int delay = f.count("delay") ? std::stoi(f.at("delay")) : 0;
      EXPECT_EQ(GifFrameRecordOf(cg.rec.frame_table[i])->delay, delay) << "frame " << i;
    }
  }
  // A forced animation's loop count is the suite's assumption, not a value in the file.
  if (config.count("force-animation") && config.at("force-animation") == "yes") return;
  const std::string loop = config.at("loop-count");
  const int stored = GifFrameRecordOf(cg.rec.frame_table[images - 1])->loop_count;
  // The stored count is the extension's word ("infinite" is 0), or 1 without the extension.
  EXPECT_EQ(stored, loop == "infinite" ? 0 : loop == "0" ? 1 : std::stoi(loop)) << "loop " << loop;
}

INSTANTIATE_TEST_SUITE_P(Cases, GifSuite, ::testing::ValuesIn(SuiteCases()), [](const auto& info) {
  std::string n = info.param;
  for (char& c : n) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
});

}  // namespace
