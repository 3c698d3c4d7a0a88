/*
 * Binds the clipboard, text-file, message-box and file slots to the functions that carry them out.
 * It runs none of them; a slot is paired with one handler, so a further command needs its own
 * line.
 */
#include "shell/host_service_commands.h"

#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "shell/clipboard_commands.h"
#include "shell/file_command.h"
#include "shell/message_box_command.h"
#include "shell/text_file_commands.h"

void RegisterHostCommands() {
  RegisterCommandHandler(kSlotClipboardSet, CmdClipboardSet);
  RegisterCommandHandler(kSlotClipboardGet, CmdClipboardGet);
  RegisterCommandHandler(kSlotTextFileRead, CmdTextFileRead);
  RegisterCommandHandler(kSlotTextFileCount, CmdTextFileCount);
  RegisterCommandHandler(kSlotMessageBox, CmdMessageBox);
  RegisterCommandHandler(kSlotFile, CmdFile);
  RegisterCommandHandler(kSlotFileQuery, CmdFileQuery);
}
