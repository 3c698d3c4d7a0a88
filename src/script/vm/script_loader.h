// Compiled scripts (chbin\kxt%05d.kxb): loading on first entry, descrambling, handler arrays and
// label names resolved in advance.
#pragma once
#include <cstdint>

#include "script/expr/expr_compiled.h"
#include "script/vm/command_table.h"
#include "script/vm/debug_mode.h"  // DebugMode, set by the configuration loader

// One instruction of the instruction section.
struct InstructionRecord {
  uint8_t command;    // slot of CommandHandlerTable
  uint8_t arg_count;  // number of argument records
  uint8_t unused[2];
};
static_assert(sizeof(InstructionRecord) == 4);

// One argument record of the argument section.
struct ArgRecord {
  uint8_t keyword;  // keyword id
  uint8_t unused;
  uint8_t expr_type;  // selects the evaluator entry point
  uint8_t assign_op;  // 0 '=', 1 '+=', ... 8 '^='
  uint32_t length;    // expression length, or an instruction index for block, loop and jump records
  uint32_t offset;    // expression offset within the data section
};
static_assert(sizeof(ArgRecord) == 12);

// Marker that the loader puts into a jump's first record once its label is resolved.
constexpr uint32_t kResolvedLabelMark = 0x10000000;

// How the decoder treats one argument record for the command of its instruction's plan.
enum ArgRoute : uint8_t {
  kRouteFiled = 0,  // a keyword without a kind the decoder evaluates: filed only
  kRouteOutside,    // the expression lies outside the data section: decoding fails there
  kRouteInt,        // an integer through the standard evaluator, by the record's compiled form
  kRouteIntByType,  // an integer through another evaluator of the expression type
  kRouteString,
  kRouteRaw,
};

// What a loaded script keeps per argument record: its expression's compiled forms and how the
// decoder files it for the command its instruction was last planned for.
struct ArgRecordCache {
  CompiledExpr expr;  // integer evaluation of the record's expression
  CompiledText text;  // string evaluation of a literal
  uint8_t route;      // ArgRoute
  uint8_t check;      // check code applied to an integer value, 0: none
  // The expression lies in the data section and its type's integer evaluator is the standard one:
  // handlers that evaluate the record themselves run its compiled form without further checks.
  uint8_t int_direct;
};
// The decoding plan of one instruction is valid for `command` while the command table is the one of
// `table_generation`. The loader plans every instruction for its own command; a handler that decodes
// with another slot, or a command table installed later, plans it again. An assignment also notes
// once whether its two records can be evaluated without further checks.
// An instruction whose arguments are all literals (integers inside their ranges, texts) is decoded by
// copying their values while the opcode table is the one of `literal_generation`.
// An assignment to an integer user scalar whose two compiled forms were current keeps the target's
// element 0 while the variables and the opcode table are those of `scalar_var_generation` and
// `scalar_op_generation` (the forms stay current, the storage stays in place, until either changes).
struct InstructionPlan {
  uint32_t table_generation;
  uint8_t command;
  uint8_t assign;         // InstructionAssignPlan
  uint8_t literal_state;  // InstructionLiteralState
  uint8_t scalar_op;      // the assignment operator
  uint8_t literal_call;   // the literals were noted for a call's decode (its texts by evaluator 3)
  uint8_t literal_texts;  // some of them are texts
  // A call or return: the highest value (0..10) its records give, known for the values of
  // `values_kind` (InstructionValuesKind). Records never change while their script stays loaded.
  uint8_t values_kind;
  uint8_t values_highest;
  uint32_t literal_generation;
  uint32_t first_cache;  // index of the instruction's first record in the script's arg_cache
  uint32_t scalar_var_generation;
  uint32_t scalar_op_generation;  // 0: nothing kept (ExprOpTableGeneration is never 0)
  uint32_t scalar_var;
  uint32_t scalar_last_ref;  // the variable the last reference names after both evaluations
  int64_t* scalar_slot;
  // A call whose label name is a literal found by name: the label it named in the label table of
  // `call_label_generation` (0: none kept; the table's generation is never 0).
  uint32_t call_label_generation;
  int32_t call_label;
};
enum InstructionAssignPlan : uint8_t { kAssignPlanNew = 0, kAssignPlanGeneral, kAssignPlanCompiled };
enum InstructionLiteralState : uint8_t { kLiteralsUnknown = 0, kLiteralsReady, kLiteralsNever };
enum InstructionValuesKind : uint8_t { kValuesUnknown = 0, kValuesOfCall, kValuesOfReturn };

// One loaded script. The file's buffer is kept for the run and the record points into it.
struct ScriptFileRecord {
  uint32_t instruction_count;
  CommandHandler** handler_pair;  // [0]: pause wrapper per instruction; [1]: the real handlers
  uint8_t* arg_counts;            // [instruction_count]
  ArgRecord** arg_records;        // [instruction_count], first record of each instruction
  const uint8_t* data;            // data section (expression bytecode and literals)
  uint32_t data_size;
  const uint8_t* lines;  // line section: one little-endian u32 per instruction
  uint8_t* file;         // the kept file buffer
  uint32_t file_size;
  // Compiled forms and decoding plans, made on first use and freed with the record (a script loaded
  // again starts without any).
  ArgRecord* first_arg;
  ArgRecordCache* arg_cache;  // [arg_record_count], one per record of the section
  uint32_t arg_record_count;
  InstructionPlan* plans;  // [instruction_count]
};

extern ScriptFileRecord** LoadedScriptTable;  // [ScriptFileCount], null until loaded
extern uint32_t ScriptFileCount;
extern char** ScriptNameTable;  // [ScriptFileCount] source file names, null when unlisted

// Loads script `script` when it is not loaded yet. 1 loaded (now or before); 0 when its file
// could not be read or is malformed (reported, severity 1).
int LoadScriptFile(uint16_t script);
// Loads a script image already in memory (takes ownership of the malloc'ed buffer). Same results.
int LoadScriptImage(uint16_t script, uint8_t* data, uint32_t size);

// Allocates the zeroed LoadedScriptTable of ScriptFileCount entries. 0, or -1 (100010).
int AllocScriptFileTable();

// The file name of script `script` from ScriptNameTable; "" when unknown.
const char* ScriptNameOf(uint32_t script);

// The script file name "chbin\kxt%05d.kxb" of a script number into `out` (at least 24 bytes).
void ScriptFileName(char* out, uint32_t script);

// Frees every loaded script and the name table (tests).
void ResetScriptLoader();
