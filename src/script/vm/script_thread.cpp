// Script thread contexts, the thread tree of start-up, entering scripts and the location of the
// running instruction for error headers.
#include "script/vm/script_thread.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "script/data/le_bytes.h"
#include "script/errors/error_report.h"

namespace {

// Threads ended during the run; freed only by ResetThreadTree.
std::vector<ObjectTreeNode*> g_retired;

// Slots are nulled after the free, and free accepts null, so unused slots need no test.
void FreeStrings(char** slots, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    std::free(slots[i]);
    slots[i] = nullptr;
  }
}

// Frees everything below `node`, deepest first, but not `node` itself. That lets the same walk
// serve ThreadTreeRoot, which is a global object, and retired nodes, which the caller frees.
void FreeSubtree(ObjectTreeNode* node) {
  ++TreeLinkGeneration;
  ObjectTreeNode* c = node->first_child;
  while (c) {
    // The sibling link is read now because `c` is freed before the loop moves on.
    ObjectTreeNode* next = c->next_sibling;
    FreeSubtree(c);
    FreeScriptThreadContext(static_cast<ScriptThreadContext*>(c->payload));
    FreeTreeNode(c);
    c = next;
  }
  node->first_child = nullptr;
  node->last_child = nullptr;
  node->child_count = 0;
}

}  // namespace

void (*MessageTextStep)(ScriptThreadContext* context) = nullptr;

// The zero fill matters: every string slot starts null, which FreeStrings relies on. On failure
// the node's payload is left as it was.
ScriptThreadContext* CreateScriptThreadContext(ObjectTreeNode* node) {
  if (!node) return nullptr;
  auto* context = static_cast<ScriptThreadContext*>(std::calloc(1, sizeof(ScriptThreadContext)));
  if (!context) {
    RaiseError(100010, 1);
    return nullptr;
  }
  context->run1 = 1;
  context->run2 = 1;
  node->payload = context;
  return context;
}

void FreeScriptThreadContext(ScriptThreadContext* context) {
  if (!context) return;
  // The two-dimensional array is walked as one flat run of 64 * 11 = 704 pointers.
  FreeStrings(&context->call_string_params[0][0], sizeof context->call_string_params / sizeof(char*));
  FreeStrings(&context->return_string_values[0][0], sizeof context->return_string_values / sizeof(char*));
  FreeStrings(context->thread_string_params, kParamSlots);
  std::free(context);
}

void RetireThreadNode(ObjectTreeNode* node) {
  if (!node) return;
  // Once unlinked, the node is out of reach of the walk from the root, so ResetThreadTree meets it
  // only in g_retired and frees it once.
  UnlinkTreeNode(node);
  g_retired.push_back(node);
}

int CreateThreadTree() {
  ResetThreadTree();
  // The root's context is allocated directly, so both of its run bytes stay 0, unlike those of the
  // folder and the main thread.
  auto* root_context = static_cast<ScriptThreadContext*>(std::calloc(1, sizeof(ScriptThreadContext)));
  if (!root_context) return RaiseError(100010, 1);
  ThreadTreeRoot.payload = root_context;
  ThreadCurrentDir[0] = '\0';
  ObjectTreeNode* folder = CreateTreeNode(&ThreadTreeRoot, "", 1, 100);
  if (!folder || !CreateScriptThreadContext(folder)) return -1;
  ObjectTreeNode* system = CreateTreeNode(&ThreadTreeRoot, "SYSTEM", 0, 100);
  if (!system) return -1;
  ScriptThreadContext* main_context = CreateScriptThreadContext(system);
  if (!main_context) return -1;
  main_context->main_thread = 1;
  return 0;
}

void ResetThreadTree() {
  FreeSubtree(&ThreadTreeRoot);
  for (ObjectTreeNode* node : g_retired) {
    FreeSubtree(node);
    FreeScriptThreadContext(static_cast<ScriptThreadContext*>(node->payload));
    FreeTreeNode(node);
  }
  g_retired.clear();
  FreeScriptThreadContext(static_cast<ScriptThreadContext*>(ThreadTreeRoot.payload));
  // The root is emptied in place, not freed, after its context has gone.
  ThreadTreeRoot = ObjectTreeNode{};
  ThreadCurrentDir[0] = '\0';
  CurrentThreadContext = nullptr;
  CurrentThreadNode = nullptr;
}

int EnterScript(ScriptThreadContext* context, uint16_t script) {
  // Loading comes first, so a failure leaves the context on its old script. The program counter
  // and the depths are not touched here; callers set them.
  if (!LoadScriptFile(script)) return -1;
  const ScriptFileRecord* record = LoadedScriptTable[script];
  context->script = script;
  // These pointers are borrowed from the loader's record. FreeScriptThreadContext does not free
  // them.
  context->handler_pair = record->handler_pair;
  context->arg_counts = record->arg_counts;
  context->arg_records = record->arg_records;
  context->data = record->data;
  context->lines = record->lines;
  context->instruction_count = record->instruction_count;
  context->data_size = record->data_size;
  context->first_arg = record->first_arg;
  context->arg_cache = record->arg_cache;
  context->arg_cache_count = record->arg_record_count;
  context->plans = record->plans;
  return 0;
}

bool CurrentScriptLocation(ScriptLocation* out) {
  const ScriptThreadContext* context = CurrentThreadContext;
  // On false `out` is left unwritten.
  if (!context || !ScriptNameTable || context->script >= ScriptFileCount || !ScriptNameTable[context->script]) {
    return false;
  }
  out->file = ScriptNameTable[context->script];
  out->line = static_cast<int32_t>(ContextLineOf(context, CurrentInstructionIndex));
  return true;
}

void EmptyFunction(const char* format, ...) {}
