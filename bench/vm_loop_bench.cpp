// Instructions per second of the virtual machine on a loop of an assignment with arithmetic, an
// arguments-only command with two literal arguments and a conditional block, against the same loop
// in Lua 5.4; and on a second loop that calls a label and reads an array element, against that loop
// in Lua. Prints the time per loop iteration of each and engine / Lua.
//
// Lua is loaded at run time (liblua5.4.so.0 from the liblua5.4-0 package), so the build needs no Lua
// at all; without it only the engine is measured.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/fake/fake_notice.h"
#include "ratio_reporter.h"
#include "script/data/pack_keys.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/command_table.h"
#include "script/vm/compiled_files.h"
#include "script/vm/labels.h"
#include "script/vm/script_loader.h"
#include "script/vm/script_thread.h"
#include "script/vm/stop_flag.h"
#include "support/writer/command_schema.h"
#include "support/writer/command_table_writer.h"
#include "support/writer/compiled_files_writer.h"
#include "support/writer/script_writer.h"

namespace {

constexpr int64_t kTurns = 100000;  // loop iterations per benchmark iteration
constexpr uint16_t kX = 1000, kY = 1001, kMode = 1002, kArr = 1003, kX2 = 1004, kS = 1005;

// The script:   SYSTEM_START:
//               if mode == 0 { loop kTurns { x = x + 7 * 3; args0 a=1 b=2; if x % 2 == 0 { y += 1 } } }
//               else { loop kTurns { call BUMP; s = s + arr[x2 % 8] } }
//               wait 1 frame; jump SYSTEM_START
//               BUMP: x2 += 1; return
// so that every scheduler pass after the first runs one whole loop.
void BuildVm() {
  InstallFakeNotices();
  InitPackNameTableAndKey();
  ResetObjectTrees();
  using kxw::Bytecode;
  const std::vector<uint8_t> table = kxw::CommandTableFile(kxw::DefaultCommandSchema());
  uint8_t* table_copy = static_cast<uint8_t*>(std::malloc(table.size()));
  std::memcpy(table_copy, table.data(), table.size());
  const std::vector<uint8_t> counts = kxw::VariableCountFile(1100);
  const std::vector<uint8_t> names = kxw::ScriptListFile({{0, "bench.txt"}});
  kxw::ScriptWriter s(0, "bench.txt");
  s.Label("SYSTEM_START");
  s.If(Bytecode().Var(kMode).Int(0).Eq());
  s.Loop(Bytecode().Int(kTurns));
  s.Assign(Bytecode().VarRef(kX), Bytecode().Var(kX).Int(7).Int(3).Mul().Add());
  s.Cmd(kxw::cmd::kArgsOnly0, {kxw::IntArg(0, 1), kxw::IntArg(1, 2)});
  s.If(Bytecode().Var(kX).Int(2).Mod().Int(0).Eq());
  s.Assign(Bytecode().VarRef(kY), Bytecode().Int(1), 1);
  s.EndIf();
  s.EndLoop();
  s.Else();
  s.Loop(Bytecode().Int(kTurns));
  s.Call("BUMP");
  s.Assign(Bytecode().VarRef(kS), Bytecode().Var(kS).Elem(kArr, {Bytecode().Var(kX2).Int(8).Mod()}).Add());
  s.EndLoop();
  s.EndIf();
  s.Cmd(kxw::cmd::kWait, {kxw::IntArg(0, 1)});
  s.Jump("SYSTEM_START");
  s.Label("BUMP");
  s.Assign(Bytecode().VarRef(kX2), Bytecode().Int(1), 1);
  s.Return();
  const std::vector<uint8_t> labels = kxw::LabelFile(s.labels());
  std::vector<kxw::VarDecl> decls(6);
  const uint16_t vars[] = {kX, kY, kMode, kArr, kX2, kS};
  for (int i = 0; i < 6; ++i) decls[i].var = vars[i];
  decls[3].dims = {8};
  const std::vector<uint8_t> declarations = kxw::DeclarationFile(decls);
  const std::vector<uint8_t> script = s.File();
  uint8_t* script_copy = static_cast<uint8_t*>(std::malloc(script.size()));
  std::memcpy(script_copy, script.data(), script.size());
  if (InstallCommandTableImage(table_copy, static_cast<uint32_t>(table.size()), "kxc") != 0 ||
      InstallVariableTableImage(counts.data(), static_cast<uint32_t>(counts.size()), "kxt") != 0 ||
      InstallScriptNameListImage(names.data(), static_cast<uint32_t>(names.size()), "list") != 0 ||
      InstallVariableFileImage(declarations.data(), static_cast<uint32_t>(declarations.size()), "kxv") != 0 ||
      InitScriptVariables(-1) != 0 ||
      InstallLabelImage(labels.data(), static_cast<uint32_t>(labels.size()), "kxl") != 0 || CreateThreadTree() != 0 ||
      LoadScriptImage(0, script_copy, static_cast<uint32_t>(script.size())) != 1) {
    std::fprintf(stderr, "vm set-up failed\n");
    std::exit(1);
  }
  auto* ctx = static_cast<ScriptThreadContext*>(FindTreeNode(&ThreadTreeRoot, "SYSTEM", 0)->payload);
  EnterScript(ctx, 0);
  ctx->pc = 0;
}

// Runs whole loops of the given mode: one scheduler pass each.
void RunVmLoops(benchmark::State& state, int64_t mode) {
  SetArrayElementInt(kMode, 0, mode);
  RunScriptPasses();  // the first loop of this mode
  for (auto _ : state) RunScriptPasses();
  if (StopFlag.load() != 0) state.SkipWithError("the script stopped");
  state.SetItemsProcessed(state.iterations() * kTurns);
  benchmark::DoNotOptimize(GetIntegerElement(kY, 0) + GetIntegerElement(kS, 0));
}

void BM_VmLoop(benchmark::State& state) { RunVmLoops(state, 0); }
void BM_VmCallLoop(benchmark::State& state) { RunVmLoops(state, 1); }

// The few Lua C functions the reference needs, bound at run time.
struct LuaApi {
  void* lib = nullptr;
  void* (*newstate)() = nullptr;
  void (*openlibs)(void*) = nullptr;
  int (*loadstring)(void*, const char*) = nullptr;
  int (*pcallk)(void*, int, int, int, intptr_t, void*) = nullptr;
  int (*getglobal)(void*, const char*) = nullptr;
  void (*pushinteger)(void*, long long) = nullptr;
  void (*close)(void*) = nullptr;
  void* L = nullptr;
};
LuaApi g_lua;

constexpr char kLuaLoop[] = R"(
local function args0(a, b) end
function run(n)
  local x, y = 0, 0
  for i = 1, n do
    x = x + 7 * 3
    args0(1, 2)
    if x % 2 == 0 then y = y + 1 end
  end
  return y
end
local arr = {0, 0, 0, 0, 0, 0, 0, 0}
local x2 = 0
local function bump() x2 = x2 + 1 end
function run2(n)
  local s = 0
  for i = 1, n do
    bump()
    s = s + arr[x2 % 8 + 1]
  end
  return s
end
)";

bool LoadLua() {
  g_lua.lib = dlopen("liblua5.4.so.0", RTLD_NOW);
  if (!g_lua.lib) return false;
  auto bind = [](const char* name) { return dlsym(g_lua.lib, name); };
  g_lua.newstate = reinterpret_cast<void* (*)()>(bind("luaL_newstate"));
  g_lua.openlibs = reinterpret_cast<void (*)(void*)>(bind("luaL_openlibs"));
  g_lua.loadstring = reinterpret_cast<int (*)(void*, const char*)>(bind("luaL_loadstring"));
  g_lua.pcallk = reinterpret_cast<int (*)(void*, int, int, int, intptr_t, void*)>(bind("lua_pcallk"));
  g_lua.getglobal = reinterpret_cast<int (*)(void*, const char*)>(bind("lua_getglobal"));
  g_lua.pushinteger = reinterpret_cast<void (*)(void*, long long)>(bind("lua_pushinteger"));
  g_lua.close = reinterpret_cast<void (*)(void*)>(bind("lua_close"));
  if (!g_lua.newstate || !g_lua.openlibs || !g_lua.loadstring || !g_lua.pcallk || !g_lua.getglobal ||
      !g_lua.pushinteger || !g_lua.close) {
    return false;
  }
  g_lua.L = g_lua.newstate();
  g_lua.openlibs(g_lua.L);
  return g_lua.loadstring(g_lua.L, kLuaLoop) == 0 && g_lua.pcallk(g_lua.L, 0, 0, 0, 0, nullptr) == 0;
}

void RunLuaLoops(benchmark::State& state, const char* function) {
  if (!g_lua.L) {
    state.SkipWithError("liblua5.4.so.0 not available");
    return;
  }
  for (auto _ : state) {
    g_lua.getglobal(g_lua.L, function);
    g_lua.pushinteger(g_lua.L, kTurns);
    if (g_lua.pcallk(g_lua.L, 1, 0, 0, 0, nullptr) != 0) state.SkipWithError("lua failed");
  }
  state.SetItemsProcessed(state.iterations() * kTurns);
}

void BM_LuaLoop(benchmark::State& state) { RunLuaLoops(state, "run"); }
void BM_LuaCallLoop(benchmark::State& state) { RunLuaLoops(state, "run2"); }

BENCHMARK(BM_VmLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_VmCallLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LuaCallLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  BuildVm();
  const bool lua = LoadLua();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The reporter's times are per benchmark iteration (kTurns loop iterations), in milliseconds.
  const double vm = reporter.times["BM_VmLoop"];
  const double ref = reporter.times["BM_LuaLoop"];
  if (vm > 0) {
    // 5.5 instructions per loop iteration on average: the block's body runs every other time.
    std::printf("vm: %.1f ns per loop iteration, %.1f M instructions/s\n", vm * 1e6 / kTurns,
                5.5 * kTurns / (vm * 1e-3) / 1e6);
  }
  if (lua && vm > 0 && ref > 0) {
    std::printf("lua 5.4: %.1f ns per loop iteration\nvm / lua per loop iteration: %.2f (goal: 1.00)\n",
                ref * 1e6 / kTurns, vm / ref);
  }
  const double vm_call = reporter.times["BM_VmCallLoop"];
  const double ref_call = reporter.times["BM_LuaCallLoop"];
  if (vm_call > 0) std::printf("call loop: vm %.1f ns per loop iteration\n", vm_call * 1e6 / kTurns);
  if (lua && vm_call > 0 && ref_call > 0) {
    std::printf("call loop: lua 5.4 %.1f ns per loop iteration, vm / lua %.2f\n", ref_call * 1e6 / kTurns,
                vm_call / ref_call);
  }
  if (g_lua.L) g_lua.close(g_lua.L);
  return 0;
}
