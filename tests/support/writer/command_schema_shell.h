// Command schema rows of the shell's commands: menus, windows, frame rate, input switches, cursor,
// tray icon and registry reads.
#pragma once
#include <cstdint>
#include <vector>

#include "support/writer/command_schema.h"

namespace kxw {

namespace cmd {
inline constexpr uint8_t kFrameRate = 23;
inline constexpr uint8_t kInputSwitches = 35;
inline constexpr uint8_t kMenuItemSet = 48;
inline constexpr uint8_t kMenuShow = 49;
inline constexpr uint8_t kMenuDelete = 50;
inline constexpr uint8_t kMenuGetInfo = 51;
inline constexpr uint8_t kCursor = 55;
inline constexpr uint8_t kRegistryRead = 61;
inline constexpr uint8_t kTrayIcon = 82;
inline constexpr uint8_t kWindow = 88;
inline constexpr uint8_t kWindowHide = 89;
inline constexpr uint8_t kWindowInfo = 90;
}  // namespace cmd

// Keyword ids of the shell's commands.
namespace kw {
// Frame rate and input switches.
inline constexpr uint8_t kFpsRate = 0, kFpsSkip = 1;
inline constexpr uint8_t kInputKeyboard = 0, kInputJoystick = 1, kInputMouse = 2;
// Menu item set, show, delete, information.
inline constexpr uint8_t kMenuPath = 0, kMenuText = 1, kMenuOrder = 2, kMenuShown = 3, kMenuEnabled = 4,
                         kMenuChecked = 5, kMenuId = 6;
inline constexpr uint8_t kMenuShowPath = 0, kMenuShowOpen = 1;
inline constexpr uint8_t kMenuInfoResult = 0, kMenuInfoPath = 1, kMenuInfoText = 2, kMenuInfoExists = 3,
                         kMenuInfoOrder = 4, kMenuInfoShown = 5, kMenuInfoEnabled = 6, kMenuInfoChecked = 7,
                         kMenuInfoId = 8;
// Cursor.
inline constexpr uint8_t kCursorMode = 0, kCursorDelay = 1, kCursorOnMove = 2, kCursorOnButtons = 3, kCursorOnWheel = 4,
                         kCursorX = 5, kCursorY = 6, kCursorShape = 7, kCursorHotX = 8, kCursorHotY = 9, kCursorCg = 10;
// Registry and tray icon.
inline constexpr uint8_t kRegKey = 0, kRegName = 1, kRegResult = 2;
inline constexpr uint8_t kTrayOn = 0, kTrayTip = 1, kTrayIconCg = 2, kTrayMenu = 3;
// Window.
inline constexpr uint8_t kWinNumber = 0, kWinTitle = 1, kWinOpacity = 2, kWinShown = 3, kWinX = 4, kWinY = 5,
                         kWinStacking = 6, kWinWidth = 7, kWinHeight = 8, kWinFitWidth = 9, kWinFitHeight = 10,
                         kWinForeground = 11, kWinMaximiseBox = 12, kWinFullScreen = 13, kWinMinimise = 14,
                         kWinToggleMaximised = 15, kWinMaximiseAllowed = 16, kWinMinimiseAllowed = 17,
                         kWinCloseMode = 18, kWinFlashCount = 19, kWinFlashTimeout = 20, kWinRootCg = 21,
                         kWinMenuBar = 22, kWinShape = 23, kWinDragArea = 24, kWinResizable = 25;
// Window information.
inline constexpr uint8_t kWinInfoNumber = 0, kWinInfoResult = 1, kWinInfoExists = 2, kWinInfoOpacity = 3,
                         kWinInfoShown = 4, kWinInfoActive = 5, kWinInfoTitle = 6, kWinInfoLeft = 7, kWinInfoTop = 8,
                         kWinInfoLogicalWidth = 10, kWinInfoLogicalHeight = 11, kWinInfoClientWidth = 12,
                         kWinInfoClientHeight = 13, kWinInfoMonitor = 14, kWinInfoFullScreen = 15,
                         kWinInfoMaximised = 16, kWinInfoMinimised = 17;
}  // namespace kw

// Sets the names and keywords of the shell's command slots in `schema` (100 entries).
void AddShellCommands(std::vector<CommandSpec>* schema);

}  // namespace kxw
