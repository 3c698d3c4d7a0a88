/*
 * Binds the shell's command handlers to their slots in the command table. InitTables calls this
 * during start-up, before the system script is started. A new shell command needs a slot, a
 * handler declared in one of the included headers and a registration here.
 */
#include "shell/shell_commands.h"

#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "shell/host_commands.h"
#include "shell/menu_commands.h"
#include "shell/window_commands.h"

void RegisterShellCommands() {
  RegisterCommandHandler(kSlotFrameRate, CmdFrameRate);
  RegisterCommandHandler(kSlotInputSwitches, CmdInputSwitches);
  RegisterCommandHandler(kSlotMenuItemSet, CmdMenuItemSet);
  RegisterCommandHandler(kSlotMenuShow, CmdMenuShow);
  RegisterCommandHandler(kSlotMenuDelete, CmdMenuDelete);
  RegisterCommandHandler(kSlotMenuGetInfo, CmdMenuGetInfo);
  RegisterCommandHandler(kSlotCursor, CmdCursor);
  RegisterCommandHandler(kSlotRegistryRead, CmdRegistryRead);
  RegisterCommandHandler(kSlotTrayIcon, CmdTrayIcon);
  RegisterCommandHandler(kSlotWindow, CmdWindow);
  RegisterCommandHandler(kSlotWindowHide, CmdWindowHide);
  RegisterCommandHandler(kSlotWindowInfo, CmdWindowInfo);
}
