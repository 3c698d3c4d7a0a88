// The compiled command table (chbin\kxc.kxb) and the table of command handlers.
//
// Every instruction carries a command number 0..99 that selects a handler here. The command and
// keyword names exist only in the compiled file; the engine uses them in error messages.
#pragma once
#include <cstdint>

// A command handler takes no arguments: 0 goes on with the next instruction, any other value
// (-1 by convention) ends the thread's turn. Only the low byte counts.
using CommandHandler = int32_t (*)();

constexpr int kCommandSlots = 100;
constexpr int kKeywordIds = 100;  // keyword ids are below this

extern CommandHandler CommandHandlerTable[kCommandSlots];

// Argument kinds of a keyword.
enum ArgKind : uint8_t { kArgInt = 0, kArgString = 1, kArgRaw = 2 };

// Per command number: its name and, per keyword id, name, kind and check code. Names point into the
// kept file image.
struct CommandNameTableRecord {
  uint32_t count;               // N, number of command records in the file
  const char** command_names;   // [N]
  uint8_t* keyword_counts;      // [N]
  const char*** keyword_names;  // [N][keyword count]
  const uint8_t** kinds;        // [N][keyword count]
  const uint8_t** check_codes;  // [N][keyword count]
};
extern CommandNameTableRecord CommandNameTable;
// Changes whenever CommandNameTable is replaced or cleared (never 0): decoding plans made from it
// are made again.
extern uint32_t CommandTableGeneration;

constexpr int kErrnoTexts = 37;
extern const char* ErrnoTextTable[kErrnoTexts];
extern uint8_t SystemVarWriteMap[256];
// Check switches written by CmdSetCheckSwitches; all 1 at start-up.
extern uint8_t CheckSwitchTable[128];

// Reads chbin\kxc.kxb and builds the tables above and CommandHandlerTable. 0, or -1 (reported).
int LoadCommandTable();
// Installs a command-table image already in memory (takes ownership of the malloc'ed buffer).
// 0, or -1 when the image is malformed (error 104010 with `name`, nothing installed).
int InstallCommandTableImage(uint8_t* data, uint32_t size, const char* name);

// Safe name look-ups for messages: "" for numbers outside the table.
const char* CommandName(uint32_t command);
const char* KeywordName(uint32_t command, uint32_t keyword);
// Kind of a keyword; a keyword the table does not list has kind 0xFF (not decoded).
uint8_t KeywordKind(uint32_t command, uint32_t keyword);

// Sets every slot to DefaultCommandHandler, then the runtime's slots to their handlers, then the
// slots other subsystems registered.
void FillCommandHandlerTable();
// Gives slot `slot` the handler of another subsystem (the CG commands of images, ...), now and
// whenever the table is filled again. Start-up registers them before the command table is loaded.
// 0, or -1 for a slot out of range.
int RegisterCommandHandler(uint32_t slot, CommandHandler handler);
// Sets every CheckSwitchTable byte to 1.
void ResetCheckSwitches();

int32_t DefaultCommandHandler();  // error 900050, ends the turn
int32_t CommandNoEffect();        // returns 0 without decoding
int32_t CmdSetCheckSwitches();    // slot 13
int32_t CmdArgsOnly0();
int32_t CmdArgsOnly14();
int32_t CmdArgsOnly52();
int32_t CmdArgsOnly53();
int32_t CmdArgsOnly54();
int32_t CmdArgsOnly59();
int32_t CmdArgsOnly71();
int32_t CmdArgsOnly83();

// Frees the loaded table and returns every table here to its empty state (tests).
void ResetCommandTable();
