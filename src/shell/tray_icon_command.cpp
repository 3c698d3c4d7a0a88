#include <cstdint>
#include <cstring>
#include <string>

#include "graphics/cg_record.h"
#include "platform/notice.h"
#include "platform/text_sjis.h"
#include "platform/window_host.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "shell/cg_cursor.h"
#include "shell/host_commands.h"
#include "shell/menu_sets.h"

namespace {

enum Keyword : uint8_t { kOn = 0, kTip = 1, kIconCg = 2, kMenu = 3 };

constexpr uint32_t kTipLimit = 63;

struct TrayIconRecord {
  char tip[kTipLimit + 1];
  uint8_t added;
};
TrayIconRecord g_tray = {};

void KeepTip(const char* text) {
  // Cut at a character boundary, never inside a two-byte character.
  const uint32_t length = SjisFitLength(text, static_cast<uint32_t>(std::strlen(text)), kTipLimit);
  std::memcpy(g_tray.tip, text, length);
  g_tray.tip[length] = '\0';
}

// The picture for the icon, or null for the program's own icon (after a box when the CG cannot serve).
const uint8_t* IconPixels(const ObjectTreeNode* node) {
  const CgRecord* cg = CgRecordOf(node);
  if (!cg) return nullptr;
  if (cg->width != kTrayIconSide || cg->height != kTrayIconSide) {
    // "The layer size is not 16x16."
    const std::string text = "ICON ERR.\r\n" + Utf8ToCp932("レイヤサイズが 16x16 ではありません。");
    GetNoticeBackend()->notice("", text.c_str());
    return nullptr;
  }
  if (!cg->pixels) {
    ShowPictureFailureBox("ICON", false);
    return nullptr;
  }
  return cg->pixels;
}

}  // namespace

void RemoveTrayIcon() {
  if (!g_tray.added) return;
  g_tray.added = 0;
  HostTrayRemove();
}

void ResetTrayIcon() {
  RemoveTrayIcon();
  g_tray = {};
}

int32_t CmdTrayIcon() {
  if (DecodeCommandArgs(kSlotTrayIcon) != 0) return -1;
  ObjectTreeNode* icon = nullptr;
  if (ArgGiven(kIconCg)) {
    if (FindCgForHostPicture(ArgStrValue(kIconCg), &icon) != 0) return -1;
    if (!icon) return 0;
  }
  if (ArgGiven(kTip)) KeepTip(ArgStrValue(kTip));
  if (ArgGiven(kOn)) {
    if (ArgIntValue(kOn) == 1) {
      HostTraySet(icon ? IconPixels(icon) : nullptr, g_tray.tip);
      g_tray.added = 1;
    } else {
      RemoveTrayIcon();
    }
  }
  if (ArgGiven(kMenu)) {
    char path[kTreePathSize];
    if (ResolveTreePath(path, ArgStrValue(kMenu), MenuCurrentDir, 0) < 0) return -1;
    ObjectTreeNode* folder = FindMenuNode(path);
    if (!folder) return 0;
    // Built now, shown when the icon is clicked.
    BuildPopupSet(kMenuSetTray, folder);
  }
  return 0;
}
