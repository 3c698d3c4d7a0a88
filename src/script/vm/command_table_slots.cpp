// Which handler serves which command number. The other subsystems register their handlers; a slot
// that no one serves keeps the default handler.
#include "script/commands/array_command.h"
#include "script/vars/assign.h"
#include "script/vm/command_table.h"
#include "script/vm/control_flow.h"
#include "script/data/save_data.h"
#include "script/data/save_load.h"
#include "script/commands/depth_projection.h"
#include "script/commands/math_command.h"
#include "script/vm/pause.h"
#include "script/vm/thread_commands.h"
#include "script/vars/var_declare.h"
#include "script/commands/var_info.h"

namespace {

CommandHandler registered_handlers[kCommandSlots] = {};

}  // namespace

int RegisterCommandHandler(uint32_t slot, CommandHandler handler) {
  if (slot >= kCommandSlots) return -1;
  registered_handlers[slot] = handler;
  CommandHandlerTable[slot] = handler ? handler : DefaultCommandHandler;
  return 0;
}

void FillCommandHandlerTable() {
  for (CommandHandler& h : CommandHandlerTable) h = DefaultCommandHandler;
  CommandHandler* t = CommandHandlerTable;
  t[0] = CmdArgsOnly0;
  t[9] = CommandNoEffect;
  t[11] = CmdBlockElseIf;
  t[12] = CmdEnd;
  t[13] = CmdSetCheckSwitches;
  t[14] = CmdArgsOnly14;
  t[20] = CmdVarDeclareFloat;
  t[28] = CmdJump;
  t[29] = CmdCall;
  t[30] = CmdBlockBegin;
  t[31] = CmdBlockElse;
  t[32] = CmdBlockLeave;
  t[33] = CmdBlockRestart;
  t[34] = CmdBlockEnd;
  t[36] = CmdVarDeclareInt;
  t[37] = CommandNoEffect;
  t[38] = CmdLabelExists;
  t[39] = CmdAssign;
  t[40] = CmdSaveDataLoad;
  t[41] = CmdLoopBegin;
  t[42] = CmdLoopBreak;
  t[43] = CmdLoopContinue;
  t[44] = CmdLoopEnd;
  t[46] = CmdMath;
  t[47] = CmdDepthProjection;
  t[52] = CmdArgsOnly52;
  t[53] = CmdArgsOnly53;
  t[54] = CmdArgsOnly54;
  t[59] = CmdArgsOnly59;
  t[60] = CommandNoEffect;
  t[62] = CmdReturn;
  t[63] = CommandNoEffect;
  t[65] = CommandNoEffect;
  t[66] = CommandNoEffect;
  t[67] = CommandNoEffect;
  t[69] = CmdSaveDataSave;
  t[70] = CmdSaveBuffersFree;
  t[71] = CmdArgsOnly71;
  t[75] = CmdVarDeclareString;
  t[76] = CmdTimerControl;
  t[77] = CmdThreadStart;
  t[78] = CmdThreadEnd;
  t[79] = CmdThreadGetInfo;
  t[83] = CmdArgsOnly83;
  t[84] = CmdArrayEdit;
  t[85] = CmdVarInfo;
  t[87] = CmdWait;
  for (int i = 0; i < kCommandSlots; ++i) {
    if (registered_handlers[i]) t[i] = registered_handlers[i];
  }
}
