// The handlers that only decode their arguments, or do nothing at all, and the default handler of
// unassigned slots.
#include "script/errors/error_report.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"

int32_t DefaultCommandHandler() { return RaiseError(900050, 1); }

int32_t CommandNoEffect() { return 0; }

int32_t CmdSetCheckSwitches() {
  if (DecodeCommandArgs(kSlotSetCheckSwitches) != 0) return -1;
  // Keywords 0 and 1 are not switches.
  for (uint32_t k = 2; k < kKeywordIds; ++k) {
    if (ArgPosById[k] != 0) CheckSwitchTable[k - 1] = static_cast<uint8_t>(ArgAt[ArgPosById[k]].int_value);
  }
  return 0;
}

// The only effect of these commands is the evaluation and range check of their arguments.
int32_t CmdArgsOnly0() { return DecodeCommandArgs(kSlotArgsOnly0) != 0 ? -1 : 0; }
int32_t CmdArgsOnly14() { return DecodeCommandArgs(kSlotArgsOnly14) != 0 ? -1 : 0; }
int32_t CmdArgsOnly52() { return DecodeCommandArgs(kSlotArgsOnly52) != 0 ? -1 : 0; }
int32_t CmdArgsOnly53() { return DecodeCommandArgs(kSlotArgsOnly53) != 0 ? -1 : 0; }
int32_t CmdArgsOnly54() { return DecodeCommandArgs(kSlotArgsOnly54) != 0 ? -1 : 0; }
int32_t CmdArgsOnly59() { return DecodeCommandArgs(kSlotArgsOnly59) != 0 ? -1 : 0; }
int32_t CmdArgsOnly71() { return DecodeCommandArgs(kSlotArgsOnly71) != 0 ? -1 : 0; }
int32_t CmdArgsOnly83() { return DecodeCommandArgs(kSlotArgsOnly83) != 0 ? -1 : 0; }
