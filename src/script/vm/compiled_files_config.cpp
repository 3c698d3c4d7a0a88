// The engine configuration (chbin\kxcfg.kxb): main window size and flags, extension orders, frame
// thread, debug mode, sound and the game title.
#include <cstdlib>
#include <cstring>

#include "platform/event_pump.h"
#include "script/data/le_bytes.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"
#include "script/vm/compiled_files.h"
#include "script/vm/debug_mode.h"

// Turns the configuration image into EngineConfig and DebugMode. LoadEngineConfig reads the file
// and hands the bytes to InstallEngineConfigImage, which checks sizes and ranges, copies the
// fields and derives the frame texture size from the window size. Nothing kept points into the
// image, so its buffer can be freed right after.
EngineConfigRecord EngineConfig;

namespace {

constexpr char kConfigFile[] = "chbin\\kxcfg.kxb";
constexpr uint32_t kTitleOffset = 66;
constexpr uint32_t kMaxTitle = 128;

// The smallest texture side of 256..4096 that holds `side` (4096 for anything larger).
int32_t TextureSide(int32_t side) {
  // Doubles from 256: a side of 800 gives 1024, exactly 1024 stays 1024, and 5000 stops at 4096.
  int32_t t = 256;
  while (t < side && t < 4096) t *= 2;
  return t;
}

}  // namespace

int InstallEngineConfigImage(const uint8_t* data, uint32_t size, const char* name) {
  if (size < kTitleOffset) return RaiseErrorF(104010, 1, name);
  int32_t width = LoadI32(data + 16);
  int32_t height = LoadI32(data + 20);
  // Two zeros ask for the desktop size; a single zero, such as 0 by 600, goes on to the range
  // check and fails.
  if (width == 0 && height == 0) {
    DesktopSize(&width, &height);
  } else if (width < 128 || width > 8192 || height < 16 || height > 8192) {
    return RaiseError(901020, 1);
  }
  EngineConfig.main_width = width;
  EngineConfig.main_height = height;
  EngineConfig.show_at_first_frame = data[24];
  std::memcpy(EngineConfig.image_ext_order, data + 28, 8);
  std::memcpy(EngineConfig.sound_ext_order, data + 36, 4);

  const uint16_t title_length = LoadU16(data + 64);
  if (title_length > kMaxTitle) return RaiseError(901000, 1);
  // The subtraction cannot wrap because size is at least 66 here. A size of 70 leaves 4 bytes, so
  // a title length of 5 is refused.
  if (size - kTitleOffset < title_length) return RaiseErrorF(104010, 1, name);
  if (title_length == 0) {
    std::strcpy(EngineConfig.game_title, " ");
  } else {
    std::memcpy(EngineConfig.game_title, data + kTitleOffset, title_length);
    EngineConfig.game_title[title_length] = '\0';
  }

  const int32_t frame_thread = LoadI32(data + 40);
  if (frame_thread != 0 && frame_thread != 1) return RaiseError(901020, 1);
  EngineConfig.frame_thread_mode = static_cast<uint8_t>(frame_thread);
  DebugMode = data[44];
  EngineConfig.sound_enabled = data[48];
  EngineConfig.resizable = data[52];
  EngineConfig.framed = data[56];

  // A later install finds the width already set and leaves the texture size alone, even for
  // another window size; ResetEngineConfig zeroes it so that it is derived again.
  if (EngineConfig.frame_texture_width == 0) {
    EngineConfig.frame_texture_width = TextureSide(width);
    EngineConfig.frame_texture_height = TextureSide(height);
  }
  return 0;
}

int LoadEngineConfig() {
  FileSource source{};
  if (ReadNamedFile(&source, kConfigFile, 1, 1) != 0) return -1;
  const int result = InstallEngineConfigImage(source.data, source.size, kConfigFile);
  std::free(source.data);
  return result;
}

void ResetEngineConfig() {
  EngineConfig = EngineConfigRecord{};
  DebugMode = 0;
}
