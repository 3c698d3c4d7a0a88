// Start-up of the script system: every compiled file in order, then the main thread placed at the
// label "SYSTEM_START".
#include "script/vm/system_script.h"

#include <cstring>

#include "script/commands/random.h"
#include "script/commands/system_vars_iface.h"
#include "script/data/save_data.h"
#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/vars/assign.h"
#include "script/vars/var_declare.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_table.h"
#include "script/vm/compiled_files.h"
#include "script/vm/control_flow.h"
#include "script/vm/labels.h"
#include "script/vm/pause.h"
#include "script/vm/script_loader.h"
#include "script/vm/script_thread.h"

namespace {

constexpr char kStartLabel[] = "SYSTEM_START";

}  // namespace

// Runs the loads in a fixed order and gives up at the first failure. The thread tree must already
// exist, since the "SYSTEM" node is only looked up here. The location provider is set first, so
// that errors raised by the later steps can ask for a script position.
int StartSystemScript() {
  SetScriptLocationProvider(CurrentScriptLocation);
  if (LoadErrorTextFile() != 0) return -1;
  if (LoadCommandTable() != 0) return -1;
  if (LoadVariableTable() != 0) return -1;
  if (LoadScriptNameList() != 0) return -1;
  if (LoadVariableFile() != 0) return -1;
  if (InitScriptVariables(-1) != 0) return -1;
  if (LoadLabelTable() != 0) return -1;
  const int32_t label = FindLabel(kStartLabel, static_cast<uint32_t>(std::strlen(kStartLabel)));
  if (label < 0) return RaiseErrorF(108180, 1, kStartLabel);
  ObjectTreeNode* system = FindTreeNode(&ThreadTreeRoot, "SYSTEM", 0);
  if (!system || !system->payload) return -1;
  auto* ctx = static_cast<ScriptThreadContext*>(system->payload);
  const LabelRecord* l = LabelTable.records[label];
  if (EnterScript(ctx, l->script) != 0) return -1;
  // EnterScript copies only the script's tables, so the position and depths come from the label
  // record.
  ctx->pc = l->instruction;
  ctx->block_depth = l->block_depth;
  ctx->loop_depth = l->loop_depth;
  // The depths come from the file: they must index the thread's stacks.
  if (l->block_depth < 0 || l->loop_depth < 0 || l->block_depth >= kThreadStackDepth ||
      l->loop_depth >= kThreadStackDepth) {
    // The stacks have indexes 0 to 63, so a depth of 63 passes and 64 is refused. Both depths are
    // zeroed together so that the context does not keep a bad one.
    ctx->block_depth = 0;
    ctx->loop_depth = 0;
    return RaiseErrorF(104010, 1, "chbin\\kxl.kxb");
  }
  return 0;
}

void ResetScriptRuntime() {
  // Threads go before the loader because their contexts hold pointers into its script records.
  ResetThreadTree();
  ResetScheduler();
  ResetPauseState();
  ResetCommandArgs();
  ResetCommandTable();
  ResetScriptLoader();
  ResetCompiledFiles();
  ResetLabelTable();
  ResetExprState();
  ResetVariables();
  ResetAssign();
  ResetVarDeclare();
  ResetSystemVarAccess();
  ResetSaveData();
  ResetRandomState();
  RelaunchFlag = 0;
}
