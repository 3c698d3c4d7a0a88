// Shared pieces of the image tests: a CG record that frees what decoders put into it, pixel
// access, and the first numbered error a call raised.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/cg_record.h"
#include "platform/charged_block.h"
#include "platform/fake/fake_notice.h"
#include "script/errors/error_report.h"
#include "script/vm/stop_flag.h"

namespace kxt {

// A free-standing record with the defaults of a new CG (no tree node needed).
struct TestCg {
  CgRecord rec{};
  TestCg() {
    rec.width = 1;
    rec.height = 1;
    rec.opacity = 256;
    rec.mask_level = 256;
    rec.visible = 1;
  }
  ~TestCg() {
    FreeCgPixels(rec.pixels);
    if (rec.frame_table) {
      for (int i = 0; i < kCgFrameTableSize; ++i) FreeChargedBlock(rec.frame_table[i]);
      std::free(rec.frame_table);
    }
  }
  TestCg(const TestCg&) = delete;
  TestCg& operator=(const TestCg&) = delete;

  // 0xAARRGGBB of the pixel at (x, y).
  uint32_t Pixel(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, rec.pixels + (static_cast<size_t>(y) * rec.width + x) * 4, 4);
    return v;
  }
  void SetPixel(int x, int y, uint32_t v) {
    std::memcpy(rec.pixels + (static_cast<size_t>(y) * rec.width + x) * 4, &v, 4);
  }
};

// Records numbered errors and notices for the length of a test.
struct ErrorWatch {
  ErrorWatch() {
    InstallFakeNotices();
    ResetErrorReporting();
  }
  ~ErrorWatch() {
    ResetErrorReporting();
    RemoveFakeNotices();
  }
  // The code of the first error shown since the last Reset (0 when none), then starts over.
  int32_t FirstCode() {
    const std::vector<int32_t> codes = TheFakeNotices.ErrorCodes();
    return codes.empty() ? 0 : codes.front();
  }
  void Reset() {
    TheFakeNotices.Take();
    ResetErrorReporting();
  }
};

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kxt
