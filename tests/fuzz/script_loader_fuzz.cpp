// Fuzzes the compiled-file loaders and the virtual machine behind them. The first byte chooses the
// file: 0xFA..0xFF hand the rest whole to one data-file parser (declarations, name list,
// configuration, labels, command table, or a raw script file); any other value n builds a script of
// n instructions from the rest (instruction section, a 16-bit argument-section size, argument
// records, data, lines) with a consistent header, scrambles it, loads it and runs it for a few
// frames. A watchdog on the debug-mode cursor check stops scripts that loop forever.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/cg_commands.h"
#include "image/cg_save_entry.h"
#include "platform/event_pump.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_notice.h"
#include "script/data/pack_keys.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vm/command_table.h"
#include "script/vm/compiled_files.h"
#include "script/vm/debug_mode.h"
#include "script/vm/labels.h"
#include "script/vm/script_loader.h"
#include "script/vm/script_thread.h"
#include "script/vm/stop_flag.h"
#include "script/vm/system_script.h"
#include "support/writer/command_schema.h"
#include "support/writer/command_table_writer.h"
#include "support/writer/compiled_files_writer.h"
#include "support/writer/script_writer.h"

namespace {

// Each input starts from the same small valid game: Init builds its tables once, InstallGame loads
// them afresh, and the first input byte then either replaces one table or supplies script 0.
// RunScript drives an accepted script through the scheduler, whose debug-mode cursor check calls
// Watchdog. The counter here and StopFlag are shared between that callback and the frame loop, so
// both are reset for each run, and trees and runtime are reset before and after each input.
int g_looks = 0;
// Every 1024 instructions in debug mode the scheduler looks at the cursor: 200 looks end the run.
bool Watchdog(void*, int32_t*, int32_t*) {
  // At 1024 instructions between looks, the stop comes after about 204,800 instructions.
  if (++g_looks >= 200) StopFlag.store(1);
  return false;
}
bool Pump(void*) { return true; }
bool Active(void*) { return true; }
void Desktop(void*, int32_t* w, int32_t* h) { *w = 640, *h = 480; }
const EventPumpBackend kBackend{Pump, Active, Watchdog, Desktop, nullptr};

// These images are built once in Init and must stay unchanged, since InstallGame loads them again
// for every input.
std::vector<uint8_t> g_command_table;
std::vector<uint8_t> g_labels;
std::vector<uint8_t> g_names;
std::vector<uint8_t> g_counts;
std::vector<uint8_t> g_decls;

bool Init() {
  InstallFakeNotices();
  InstallFakeClock(1000);
  SetEventPumpBackend(&kBackend);
  RegisterCgCommands();
  InstallCgSaveService();
  InitPackNameTableAndKey();
  g_command_table = kxw::CommandTableFile(kxw::DefaultCommandSchema());
  std::vector<kxw::LabelSpec> labels;
  for (uint32_t i = 0; i < 12; ++i) {
    // Gives L0 to L11 the values 0, 3, up to 33; the third field is 1 for L2, L5, L8 and L11 and 0
    // for the others.
    labels.push_back(kxw::LabelSpec{"L" + std::to_string(i), i * 3, static_cast<uint16_t>(i % 3 == 2),
                                    static_cast<int8_t>(i % 4), static_cast<int8_t>(i % 2)});
  }
  g_labels = kxw::LabelFile(labels);
  g_names = kxw::ScriptListFile({{0, "fuzz.txt"}, {1, "missing.txt"}});
  g_counts = kxw::VariableCountFile(1100);
  std::vector<kxw::VarDecl> decls;
  for (uint16_t id = 1000; id < 1012; ++id) {
    kxw::VarDecl d;
    d.var = id;
    // Cycles through the three types: 1000 gets 2, 1001 gets 3, 1002 gets 1. Ids divisible by four
    // also become arrays of 4, and all ids stay below the count of 1100 set above.
    d.type = static_cast<uint8_t>(1 + id % 3);
    if (id % 4 == 0) d.dims = {4};
    d.int_value = id;
    d.float_value = id / 2.0;
    d.text = kxw::Bytecode().Str("t");
    decls.push_back(d);
  }
  g_decls = kxw::DeclarationFile(decls);
  return true;
}

void InstallGame() {
  // The command table goes in as a fresh heap block that is not freed here, while the other images
  // are passed straight from their vectors.
  uint8_t* table = static_cast<uint8_t*>(std::malloc(g_command_table.size()));
  std::memcpy(table, g_command_table.data(), g_command_table.size());
  InstallCommandTableImage(table, static_cast<uint32_t>(g_command_table.size()), "kxc");
  InstallVariableTableImage(g_counts.data(), static_cast<uint32_t>(g_counts.size()), "kxt");
  InstallScriptNameListImage(g_names.data(), static_cast<uint32_t>(g_names.size()), "list");
  InstallVariableFileImage(g_decls.data(), static_cast<uint32_t>(g_decls.size()), "kxv");
  // Comes after both the count and the declaration images have been installed.
  InitScriptVariables(-1);
  InstallLabelImage(g_labels.data(), static_cast<uint32_t>(g_labels.size()), "kxl");
}

uint8_t* Copy(const uint8_t* data, size_t size) {
  // An empty file still gets a one-byte block, because malloc(0) may return null.
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(copy, data, size);
  return copy;
}

template <class T>
void Put(std::vector<uint8_t>* out, T v) {
  uint8_t b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  out->insert(out->end(), b, b + sizeof v);
}

// A script file with a header that agrees with its sections, built from the fuzzer's bytes.
std::vector<uint8_t> BuildScript(uint8_t n, const uint8_t* p, size_t size) {
  std::vector<uint8_t> plain(p, p + size);
  const size_t isz = 4u * n;
  // Zero padding guarantees room for the instructions, the two-byte size and a line section as
  // long as the instructions. With n = 2 that is 8 + 2 + 8 = 18 bytes, so the read and the
  // subtraction below cannot run short.
  plain.resize(std::max(plain.size(), isz + 2 + isz), 0);
  uint16_t asz16;
  std::memcpy(&asz16, plain.data() + isz, 2);
  std::vector<uint8_t> ins(plain.begin(), plain.begin() + isz);
  std::vector<uint8_t> rest(plain.begin() + isz + 2, plain.end());
  const size_t body = rest.size() - isz;
  // Clamps the announced argument size to what is there. With n = 2 and 30 input bytes, rest is 20
  // and body 12; an announced 500 becomes 12 and leaves the data section empty, while 5 leaves 7
  // data bytes.
  const size_t asz = std::min<size_t>(asz16, body);
  std::vector<uint8_t> args(rest.begin(), rest.begin() + asz);
  std::vector<uint8_t> data(rest.begin() + asz, rest.begin() + body);
  std::vector<uint8_t> lines(rest.begin() + body, rest.end());
  uint8_t key[4];
  kxw::ScriptSectionKeyBytes(key);
  // Eight zero bytes and six 32-bit fields make a 32-byte header, which is written unscrambled.
  std::vector<uint8_t> out(8, 0);
  Put<uint32_t>(&out, n);
  Put<uint32_t>(&out, static_cast<uint32_t>(isz));
  Put<uint32_t>(&out, static_cast<uint32_t>(args.size()));
  Put<uint32_t>(&out, static_cast<uint32_t>(data.size()));
  Put<uint32_t>(&out, static_cast<uint32_t>(lines.size()));
  Put<uint32_t>(&out, 0);
  for (std::vector<uint8_t>* s : {&ins, &args, &data, &lines}) {
    // The four-byte key starts again at its first byte for every section, whatever the length of
    // the one before.
    for (size_t i = 0; i < s->size(); ++i) (*s)[i] ^= key[i & 3];
    out.insert(out.end(), s->begin(), s->end());
  }
  return out;
}

void RunScript() {
  if (CreateThreadTree() != 0) return;
  ObjectTreeNode* system = FindTreeNode(&ThreadTreeRoot, "SYSTEM", 0);
  auto* ctx = static_cast<ScriptThreadContext*>(system->payload);
  if (EnterScript(ctx, 0) != 0) return;
  // Debug mode must be on before the first pass, since the watchdog is reached only through its
  // cursor check; without it an endless loop in the script would hang the run.
  DebugMode = 1;
  g_looks = 0;
  // Six passes let a script that yields be resumed, and a raised stop ends the loop early.
  for (int frame = 0; frame < 6 && StopFlag.load() == 0; ++frame) RunScriptPasses();
  DebugMode = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Init();
  (void)ready;
  if (size < 1) return 0;
  ResetErrorReporting();
  ResetObjectTrees();
  ResetScriptRuntime();
  // Installed even for the single-parser cases, so the file under test replaces one table of an
  // otherwise consistent game.
  InstallGame();
  const uint8_t* p = data + 1;
  const size_t n = size - 1;
  const uint32_t n32 = static_cast<uint32_t>(n);
  switch (data[0]) {
    case 0xFA:
      // Variables are set up again only from declarations the parser accepted.
      if (InstallVariableFileImage(p, n32, "kxv") == 0) InitScriptVariables(-1);
      break;
    case 0xFB: InstallScriptNameListImage(p, n32, "list"); break;
    case 0xFC: InstallEngineConfigImage(p, n32, "cfg"); break;
    case 0xFD: InstallLabelImage(p, n32, "kxl"); break;
    case 0xFE: InstallCommandTableImage(Copy(p, n), n32, "kxc"); break;
    case 0xFF:
      // Here 1 is the result that lets the script run, whereas the variable-file case above tests
      // for 0.
      if (LoadScriptImage(0, Copy(p, n), n32) == 1) RunScript();
      break;
    default: {
      // Values 0 to 0xF9 arrive here, so a built script has at most 249 instructions, or 996 bytes
      // of them.
      const std::vector<uint8_t> file = BuildScript(data[0], p, n);
      if (LoadScriptImage(0, Copy(file.data(), file.size()), static_cast<uint32_t>(file.size())) == 1) RunScript();
      break;
    }
  }
  TheFakeNotices.Take();
  // RunScript tests this flag before each frame, so a stop raised by the watchdog must not carry
  // over to the next input.
  StopFlag.store(0);
  ResetScriptRuntime();
  ResetObjectTrees();
  return 0;
}
