/*
 * Answers a screen saver's command line. HandleScreenSaverArgs classifies the arguments and starts
 * the GUI only for the about box and the preview. For the preview, the picture's bytes are read
 * from behind the trailer in the program file, decoded to top-down BGRA and handed to the
 * platform. A picture that cannot be read or decoded becomes an empty one, and the preview still
 * runs. The program path and the bare length must be known before this is used.
 */
#include "shell/screen_saver.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gui_pump.h"
#include "platform/screen_saver_preview.h"
#include "platform/termination_signal.h"
#include "platform/text_sjis.h"
#include "script/data/le_bytes.h"
#include "script/errors/error_report.h"
#include "shell/appended_data.h"
#include "shell/engine_paths.h"

namespace {

// Where the picture's pixels start: after the 14-byte file header and the 40-byte info header.
constexpr size_t kPixelOffset = 54;

// Only the first two characters count, so "/config" passes as 'c'. The letter must be given in
// lower case, as the argument's letter is lowered before the comparison.
bool IsSwitch(const char* arg, char letter) {
  if (!arg || std::strlen(arg) < 2) return false;
  return (arg[0] == '/' || arg[0] == '-') && std::tolower(static_cast<unsigned char>(arg[1])) == letter;
}

void ShowAboutBox() {
  static const std::string caption = Utf8ToCp932("情報");
  static const std::string text = Utf8ToCp932("スクリーンセーバー\n\nVersion 1.00");
  ErrorBox(caption.c_str(), "%s", text.c_str());
}

}  // namespace

std::vector<uint8_t> LoadEmbeddedBitmap() {
  std::vector<uint8_t> picture;
  const uint64_t bare = AppendedDataState.bare_length;
  if (bare == 0) return picture;
  FILE* f = std::fopen(HostPaths.program_file.c_str(), "rb");
  if (!f) return picture;
  uint8_t word[4];
  uint64_t length = 0;
  if (fseeko(f, 0, SEEK_END) == 0) {
    const off_t end = ftello(f);
    if (end > 0) length = static_cast<uint64_t>(end);
  }
  // The file is laid out as the bare program, the trailer, then the picture; the size field is
  // read only when a whole trailer fits.
  if (length >= bare + sizeof(AppendedDataTrailer) &&
      fseeko(f, static_cast<off_t>(bare + offsetof(AppendedDataTrailer, preview_size)), SEEK_SET) == 0 &&
      std::fread(word, 1, 4, f) == 4) {
    // The size is outside input: it may claim more than the file holds.
    const uint64_t size = LoadU32(word);
    // The check above keeps this subtraction from wrapping. With 500 bytes behind the trailer, a
    // claimed size of 501 is refused before memory is taken.
    if (size <= length - bare - sizeof(AppendedDataTrailer) &&
        fseeko(f, static_cast<off_t>(bare + sizeof(AppendedDataTrailer)), SEEK_SET) == 0) {
      picture.resize(size);
      // A short read gives an empty picture rather than a partly filled one.
      if (std::fread(picture.data(), 1, size, f) != size) picture.clear();
    }
  }
  std::fclose(f);
  return picture;
}

bool DecodePreviewPicture(const uint8_t* data, size_t size, PreviewPixels* out) {
  *out = PreviewPixels{};
  if (!data || size < kPixelOffset) return false;
  const uint8_t* info = data + 14;
  const int32_t width = LoadI32(info + 4);
  const int32_t height = LoadI32(info + 8);
  // Accepts an info header of at least 40 bytes, 24 bits per pixel and compression 0.
  if (LoadU32(info) < 40 || LoadU16(info + 14) != 24 || LoadU32(info + 16) != 0) return false;
  // A negative height, which marks a top-down BMP, is refused too, so the row order below is
  // fixed.
  if (width <= 0 || height <= 0) return false;
  // Rows are padded to 4 bytes; every row must lie inside the data.
  const uint64_t stride = (uint64_t{3} * static_cast<uint64_t>(width) + 3) & ~uint64_t{3};
  // A width of 5 gives 15 bytes, padded to 16 per row; a height of 2 then needs 32 bytes after the
  // headers. The product stays below 3 * 2^62, so 64 bits hold it.
  if (stride * static_cast<uint64_t>(height) > size - kPixelOffset) return false;
  out->width = width;
  out->height = height;
  out->bgra.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int32_t y = 0; y < height; ++y) {
    // The file stores the bottom row first: output row 0 comes from file row height - 1.
    const uint8_t* row = data + kPixelOffset + stride * static_cast<uint64_t>(height - 1 - y);
    uint8_t* dst = out->bgra.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (int32_t x = 0; x < width; ++x) {
      dst[4 * x + 0] = row[3 * x + 0];
      dst[4 * x + 1] = row[3 * x + 1];
      dst[4 * x + 2] = row[3 * x + 2];
      dst[4 * x + 3] = 0xFF;
    }
  }
  return true;
}

int32_t CreateScreenSaverPreview(uint64_t parent) {
  const std::vector<uint8_t> file = LoadEmbeddedBitmap();
  PreviewPixels pixels;
  PreviewPicture picture = {0, 0, nullptr};
  // The picture only points into `pixels`, which must therefore outlive the preview call.
  if (DecodePreviewPicture(file.data(), file.size(), &pixels)) {
    picture = {pixels.width, pixels.height, pixels.bgra.data()};
  }
  return RunScreenSaverPreview(parent, &picture);
}

ScreenSaverRequest ClassifyScreenSaverArgs(int argc, const char* const* argv, uint64_t* parent) {
  *parent = 0;
  const int n = argc - 1;
  if (n <= 0) return ScreenSaverRequest::kAbout;
  // The argument count is part of each match: "/p" without a window is a single argument and
  // starts the game.
  if (n == 1) return IsSwitch(argv[1], 'c') ? ScreenSaverRequest::kAbout : ScreenSaverRequest::kRunGame;
  if (n == 2 && IsSwitch(argv[1], 'p')) {
    *parent = argv[2] ? std::strtoull(argv[2], nullptr, 10) : 0;
    return ScreenSaverRequest::kPreview;
  }
  // The password is the desktop's business.
  if (n == 2 && IsSwitch(argv[1], 'a')) return ScreenSaverRequest::kEnd;
  return ScreenSaverRequest::kRunGame;
}

int8_t HandleScreenSaverArgs(int argc, char** argv) {
  uint64_t parent = 0;
  const ScreenSaverRequest request = ClassifyScreenSaverArgs(argc, argv, &parent);
  // Zero is returned before the GUI is touched, so the engine's own start-up finds it not yet
  // started.
  if (request == ScreenSaverRequest::kRunGame) return 0;
  if (request == ScreenSaverRequest::kEnd) return 1;
  // The window system serves the box and the preview.
  InstallTerminationSignals();
  GuiStart(argc > 0 ? argv[0] : nullptr);
  if (request == ScreenSaverRequest::kAbout) {
    ShowAboutBox();
  } else {
    CreateScreenSaverPreview(parent);
  }
  GuiStop();
  return 1;
}
