// Double and string system variables.
#include <cstring>
#include <string>

#include "script/commands/run_facts.h"
#include "script/commands/system_vars.h"
#include "script/commands/system_vars_parts.h"
#include "script/commands/system_vars_sources.h"
#include "script/data/save_data.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/script_thread.h"

namespace {

constexpr size_t kTextSize = 4096;
constexpr int32_t kErrIndex = 107010;

// Copies at most 4095 bytes, never ending inside a two-byte character.
void CopyText(char* buffer, const char* text) {
  // A null text leaves the buffer untouched, so the caller must have emptied it before.
  if (text == nullptr) return;
  // The caller's buffer needs 4096 bytes, NUL included. Message texts can be longer and are cut
  // here.
  const uint32_t n = SjisFitLength(text, static_cast<uint32_t>(std::strlen(text)), kTextSize - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

const char* ThreadText(uint32_t id, int64_t e) {
  const ScriptThreadContext* ctx = CurrentThreadContext;
  // Null stands for no current thread or an index outside the slots, and CopyText then leaves the
  // result empty.
  if (ctx == nullptr || e < 0 || e >= kParamSlots) return nullptr;
  if (id == 0x34) return ctx->call_string_params[CallLevel(ctx)][e];
  if (id == 0x38) return ctx->return_string_values[CallLevel(ctx)][e];
  return ctx->thread_string_params[e];
}

}  // namespace

double ReadSystemFloat(uint32_t id, int64_t e) {
  if (id == 0x0A) return 3.141592653589793;
  // These ids sit one below the string ids 0x34, 0x38 and 0x3C and select the same three sources:
  // call parameters, return values and thread parameters. A missing thread or a bad index reads as
  // 0.0 without an error.
  if (id != 0x33 && id != 0x37 && id != 0x3B) return 0.0;
  const ScriptThreadContext* ctx = CurrentThreadContext;
  if (ctx == nullptr || e < 0 || e >= kParamSlots) return 0.0;
  if (id == 0x33) return ctx->call_real_params[CallLevel(ctx)][e];
  if (id == 0x37) return ctx->return_real_values[CallLevel(ctx)][e];
  return ctx->thread_real_params[e];
}

int ReadSystemString(uint32_t id, int64_t e, char* buffer) {
  // Emptied first, so a case that copies nothing still yields a valid string; an unknown id does
  // the same and returns 0.
  buffer[0] = '\0';
  switch (id) {
    case 0x0C:
      if (e >= 0 && e < kCommandLineSlots) CopyText(buffer, CommandLineArgs.args[e].c_str());
      return 0;
    case 0x0E: {
      const uint32_t count = SystemVarSources.dropped_file_count();
      // A bad index raises an error here, while the command line and parameter cases quietly give
      // an empty text. Once this check passes, the index fits the 32-bit cast below.
      if (e < 0 || e >= count) {
        RaiseScriptError(kErrIndex, 1);
        return 0;
      }
      CopyText(buffer, SystemVarSources.dropped_file_name(static_cast<uint32_t>(e)));
      return 0;
    }
    case 0x34:
    case 0x38:
    case 0x3C: CopyText(buffer, ThreadText(id, e)); return 0;
    case 0x47: CopyText(buffer, SystemVarSources.engine_folder(kProgramFolder)); return 0;
    case 0x48: CopyText(buffer, SystemVarSources.engine_folder(kProjectFolder)); return 0;
    case 0x49: CopyText(buffer, SaveFolderName); return 0;
    case 0x4A: CopyText(buffer, SystemVarSources.engine_folder(kAppDataFolder)); return 0;
    case 0x4B: CopyText(buffer, SystemVarSources.engine_folder(kDocumentsFolder)); return 0;
    case 0x57: CopyText(buffer, SystemVarSources.message_buffer(kMessageText)); return 0;
    case 0x58: CopyText(buffer, SystemVarSources.message_buffer(kMessageCode)); return 0;
    case 0x5A:
      if (CurrentThreadNode != nullptr) CopyText(buffer, CurrentThreadNode->name);
      return 0;
    case 0x5C:
      // The low byte of the index becomes a one-byte string: 0x141 gives 0x41, "A", and 0 gives an
      // empty string.
      buffer[0] = static_cast<char>(e & 0xFF);
      buffer[1] = '\0';
      return 0;
    case 0x5D: CopyText(buffer, CgCurrentDir); return 0;
    case 0x5E: CopyText(buffer, SoundCurrentDir); return 0;
    case 0x5F: CopyText(buffer, ThreadCurrentDir); return 0;
    case 0x60: CopyText(buffer, MenuCurrentDir); return 0;
    default: return 0;
  }
}
