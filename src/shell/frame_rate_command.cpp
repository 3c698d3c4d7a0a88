/*
 * Decodes the frame-rate command's arguments and changes only the settings given; setting the rate
 * also restarts the per-second statistics.
 */
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "shell/frame_pacing.h"
#include "shell/host_commands.h"

int32_t CmdFrameRate() {
  if (DecodeCommandArgs(kSlotFrameRate) != 0) return -1;
  if (ArgGiven(0)) SetFramesPerSecond(static_cast<int32_t>(static_cast<uint32_t>(ArgIntValue(0))));
  if (ArgGiven(1)) FrameClock.frame_skip = static_cast<int32_t>(static_cast<uint32_t>(ArgIntValue(1)));
  return 0;
}
