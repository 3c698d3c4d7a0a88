/*
 * Connects the command slots of the CG and frame-set commands to the functions that carry them
 * out. RegisterCgCommands has to run before a script uses one of these commands through the
 * handler table.
 */
#include "image/cg_commands.h"

#include "image/cg_delete_command.h"
#include "image/cg_info_command.h"
#include "image/cg_operate_command.h"
#include "image/cg_set_command.h"
#include "image/frame_set_commands.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"

void RegisterCgCommands() {
  RegisterCommandHandler(kSlotCgSet, CmdCgSet);
  RegisterCommandHandler(kSlotCgOperate, CmdCgOperate);
  RegisterCommandHandler(kSlotCgDelete, CmdCgDelete);
  RegisterCommandHandler(kSlotCgGetInfo, CmdCgGetInfo);
  RegisterCommandHandler(kSlotFrameSetShow, CmdFrameSetShow);
  RegisterCommandHandler(kSlotFrameSetFree, CmdFrameSetFree);
  RegisterCommandHandler(kSlotFrameSetInfo, CmdFrameSetInfo);
}
