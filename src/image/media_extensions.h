// The extensions the media file locator tries, in order, for images and for sounds.
#pragma once
#include <cstdint>

struct ExtensionListRecord {
  const char* extensions[4];
  int32_t count;
};
extern ExtensionListRecord ImageExtensionList;
extern ExtensionListRecord SoundExtensionList;
