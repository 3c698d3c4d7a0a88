// Which handler serves which command number. The other subsystems register their handlers; a slot
// that no one serves keeps the default handler.
#include "script/commands/array_command.h"
#include "script/commands/depth_projection.h"
#include "script/commands/math_command.h"
#include "script/commands/var_info.h"
#include "script/data/save_data.h"
#include "script/data/save_load.h"
#include "script/vars/assign.h"
#include "script/vars/var_declare.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "script/vm/control_flow.h"
#include "script/vm/pause.h"
#include "script/vm/thread_commands.h"

namespace {

// Keeps two tables of handlers: the live CommandHandlerTable and the registrations held here.
// FillCommandHandlerTable rebuilds the live one in three layers: the default handler, then the
// built-in handlers, then the registrations on top. RegisterCommandHandler writes to both tables,
// so a registration takes effect at once and also survives a later fill; it may therefore come
// before or after the fill.
CommandHandler registered_handlers[kCommandSlots] = {};

}  // namespace

// Returns -1 for a slot outside the table, with nothing changed and no error raised. A null
// handler drops the registration and puts the default handler into the live slot, so the slot
// stays callable.
int RegisterCommandHandler(uint32_t slot, CommandHandler handler) {
  if (slot >= kCommandSlots) return -1;
  registered_handlers[slot] = handler;
  CommandHandlerTable[slot] = handler ? handler : DefaultCommandHandler;
  return 0;
}

void FillCommandHandlerTable() {
  // The default goes into every slot first, so a number with no line below still has a function to
  // call.
  for (CommandHandler& h : CommandHandlerTable) h = DefaultCommandHandler;
  CommandHandler* t = CommandHandlerTable;
  t[kSlotArgsOnly0] = CmdArgsOnly0;
  t[kSlotNoEffect9] = CommandNoEffect;
  t[kSlotBlockElseIf] = CmdBlockElseIf;
  t[kSlotEnd] = CmdEnd;
  t[kSlotSetCheckSwitches] = CmdSetCheckSwitches;
  t[kSlotArgsOnly14] = CmdArgsOnly14;
  t[kSlotVarDeclareFloat] = CmdVarDeclareFloat;
  t[kSlotJump] = CmdJump;
  t[kSlotCall] = CmdCall;
  t[kSlotBlockBegin] = CmdBlockBegin;
  t[kSlotBlockElse] = CmdBlockElse;
  t[kSlotBlockLeave] = CmdBlockLeave;
  t[kSlotBlockRestart] = CmdBlockRestart;
  t[kSlotBlockEnd] = CmdBlockEnd;
  t[kSlotVarDeclareInt] = CmdVarDeclareInt;
  t[kSlotNoEffect37] = CommandNoEffect;
  t[kSlotLabelExists] = CmdLabelExists;
  t[kSlotAssign] = CmdAssign;
  t[kSlotSaveDataLoad] = CmdSaveDataLoad;
  t[kSlotLoopBegin] = CmdLoopBegin;
  t[kSlotLoopBreak] = CmdLoopBreak;
  t[kSlotLoopContinue] = CmdLoopContinue;
  t[kSlotLoopEnd] = CmdLoopEnd;
  t[kSlotMath] = CmdMath;
  t[kSlotDepthProjection] = CmdDepthProjection;
  t[kSlotArgsOnly52] = CmdArgsOnly52;
  t[kSlotArgsOnly53] = CmdArgsOnly53;
  t[kSlotArgsOnly54] = CmdArgsOnly54;
  t[kSlotArgsOnly59] = CmdArgsOnly59;
  t[kSlotNoEffect60] = CommandNoEffect;
  t[kSlotReturn] = CmdReturn;
  t[kSlotNoEffect63] = CommandNoEffect;
  t[kSlotNoEffect65] = CommandNoEffect;
  t[kSlotNoEffect66] = CommandNoEffect;
  t[kSlotNoEffect67] = CommandNoEffect;
  t[kSlotSaveDataSave] = CmdSaveDataSave;
  t[kSlotSaveBuffersFree] = CmdSaveBuffersFree;
  t[kSlotArgsOnly71] = CmdArgsOnly71;
  t[kSlotVarDeclareString] = CmdVarDeclareString;
  t[kSlotTimerControl] = CmdTimerControl;
  t[kSlotThreadStart] = CmdThreadStart;
  t[kSlotThreadEnd] = CmdThreadEnd;
  t[kSlotThreadGetInfo] = CmdThreadGetInfo;
  t[kSlotArgsOnly83] = CmdArgsOnly83;
  t[kSlotArrayEdit] = CmdArrayEdit;
  t[kSlotVarInfo] = CmdVarInfo;
  t[kSlotWait] = CmdWait;
  for (int i = 0; i < kCommandSlots; ++i) {
    // Runs last so that a registration wins over a built-in handler of the same slot. Null entries
    // are skipped, as copying them would wipe out the handlers set above.
    if (registered_handlers[i]) t[i] = registered_handlers[i];
  }
}
