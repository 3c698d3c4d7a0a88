// Starting, ending and querying script threads.
#include "script/vm/thread_commands.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "script/vm/control_flow.h"
#include "script/vm/labels.h"
#include "script/vm/script_thread.h"
#include "script/vm/thread_state.h"

namespace {

// The order key by the keyword's assignment operator, from `base`; only its low 32 bits count.
int64_t ApplyOrderOp(uint8_t op, int64_t base, int64_t v) {
  // Sums, differences and products are done unsigned, so they wrap where signed overflow would be
  // undefined.
  const uint64_t b = static_cast<uint64_t>(base), u = static_cast<uint64_t>(v);
  int64_t key;
  switch (op) {
    case 0: key = v; break;
    case 1: key = static_cast<int64_t>(b + u); break;
    case 2:
      key = static_cast<int64_t>(b - u);
      // Results of operations 2, 3 and 4 below 1 become 1: base 5 less 9 gives -4, stored as 1.
      // Operations 0 and 1 have no such floor.
      if (key < 1) key = 1;
      break;
    case 3:
      key = static_cast<int64_t>(b * u);
      if (key < 1) key = 1;
      break;
    case 4:
      // base is a sign-extended 32-bit value, so base / -1 cannot overflow.
      if (v == 0) {
        // Division by zero keeps the old key.
        key = base;
      } else {
        key = base / v;
        if (key < 1) key = 1;
      }
      break;
    default: key = base; break;
  }
  // The cut to 32 bits comes last and sign-extends: 4294967297 returns 1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(key)));
}

int64_t KeyBase(const ObjectTreeNode* node) {
  // A thread that does not exist yet counts from 1, so operation 1 with value 5 gives it key 6.
  return node ? static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(node->order_key))) : 1;
}

// Resolves keyword 0's path into `out`: -1 error (reported), 0 leaf, 1 folder.
int8_t ResolveThreadPath(char* out) { return ResolveTreePath(out, ArgStrValue(0), ThreadCurrentDir, 0); }

// Keyword 35's state string. A string argument is cut at 4095 bytes, but a deep state the engine
// wrote into a variable is longer: when the text was cut and the variable the argument read holds it
// whole, the variable's own text is used.
const char* StateText() {
  const char* state = ArgStrValue(35);
  const size_t n = std::strlen(state);
  // Text shorter than the limit cannot have been cut, so the variable is looked at only for a full
  // buffer.
  if (n < static_cast<size_t>(kExprStringSize - 1)) return state;
  const ArgVarRefRecord& ref = ArgVarRef(35);
  const VarRecord* var = GetVarRecord(ref.var_id);
  if (var == nullptr || var->type != kVarTypeString) return state;
  const char* whole = GetStringElement(ref.var_id, ref.element);
  // The variable must begin with the very bytes of the argument; otherwise the reference does not
  // belong to this text and the cut text is kept.
  if (whole == nullptr || std::strncmp(whole, state, n) != 0) return state;
  return whole;
}

}  // namespace

int FindThreadNode(const char* resolved_path, ObjectTreeNode** node) {
  *node = nullptr;
  ObjectTreeNode* parent = ResolveParentNode(resolved_path, &ThreadTreeRoot);
  if (!parent) return -1;
  // For "a/b" the parent lookup handles the folder and the leaf name is "b"; a path without a
  // slash is the leaf name itself.
  const char* slash = std::strrchr(resolved_path, '/');
  *node = FindTreeNode(parent, slash ? slash + 1 : resolved_path, 0);
  return 0;
}

// Creates a thread or changes an existing one, in steps that build on each other: find the node,
// work out its order key, enter the label, set the run bytes, then apply a state string. The state
// comes after the label, so its position wins when both are given. An early return keeps the
// changes already made.
int32_t CmdThreadStart() {
  if (DecodeCommandArgs(kSlotThreadStart) != 0) return -1;
  ObjectTreeNode* node = nullptr;
  char path[kTreePathSize] = "";
  // A missing path and an empty one both mean the running thread.
  const bool current = !ArgGiven(0) || ArgStrValue(0)[0] == '\0';
  if (current) {
    node = CurrentThreadNode;
  } else {
    const int8_t kind = ResolveThreadPath(path);
    if (kind < 0) return -1;
    // Only a leaf can be a thread started here, so a path that names a folder is an error.
    if (kind == 1) return RaiseScriptErrorF(101293, 1, CommandName(kSlotThreadStart), path);
    if (FindThreadNode(path, &node) != 0) return -1;
  }
  auto* ctx = node ? static_cast<ScriptThreadContext*>(node->payload) : nullptr;

  int64_t key = 1;
  const bool keyed = ArgGiven(3);
  const uint8_t key_op = keyed ? ArgAssignOp(3) : 0;
  if (keyed) {
    // For an existing node the new key takes effect at once; for a missing one it is kept and
    // handed to CreateTreeNode below.
    key = ApplyOrderOp(key_op, KeyBase(node), ArgIntValue(3));
    if (node) SetNodeOrder(node, key);
  }
  // Without a label there is nowhere to start a new thread, so a missing node is an error here.
  if (!node && !ArgGiven(34)) return RaiseScriptErrorF(101400, 1, CommandName(kSlotThreadStart), path);

  if (ArgGiven(34)) {
    const char* label_name = ArgStrValue(34);
    const int32_t label = FindLabel(label_name, static_cast<uint32_t>(std::strlen(label_name)));
    // The label is checked before any node is created, so an unknown name leaves no empty thread
    // behind.
    if (label < 0) return RaiseScriptErrorF(108180, 1, label_name);
    if (!node) {
      node = CreateTreeNode(&ThreadTreeRoot, path, 0, key);
      if (!node) return -1;
      ctx = CreateScriptThreadContext(node);
      if (!ctx) {
        // The node has no context yet. Retiring it takes it out of the tree, and the later reset
        // accepts its null payload.
        RetireThreadNode(node);
        return -1;
      }
    }
    if (!ctx) return -1;
    const LabelRecord* l = LabelTable.records[label];
    ctx->pc = l->instruction;
    if (EnterScript(ctx, l->script) != 0) return -1;
    for (int i = 1; i <= 10; ++i) {
      // Numbers are cleared before the given ones are read, so an omitted parameter is 0 and not
      // left over from an earlier start. Integers come from keywords 4 to 13 and reals from 14 to
      // 23: parameter 1 reads 4 and 14, parameter 10 reads 13 and 23.
      ctx->thread_int_params[i] = 0;
      ctx->thread_real_params[i] = 0.0;
      CopyStringParam(&ctx->thread_string_params[i], nullptr);
      if (ArgGiven(3 + i)) ctx->thread_int_params[i] = ArgIntValue(3 + i);
      if (ArgGiven(13 + i)) ctx->thread_real_params[i] = static_cast<double>(ArgIntValue(13 + i));
    }
  }
  if (!ctx) return -1;
  // Only the low byte is kept, so 256 stores 0.
  if (ArgGiven(1)) ctx->run1 = static_cast<uint8_t>(ArgIntValue(1));
  if (ArgGiven(2)) ctx->run2 = static_cast<uint8_t>(ArgIntValue(2));
  if (ArgGiven(35)) {
    const char* state = StateText();
    // Zero means a damaged string or an unknown script, already reported; -1 means a null
    // argument. Either ends the command with the context's position unchanged by the decoder.
    if (DecodeThreadState(state, static_cast<uint32_t>(std::strlen(state)), ctx) <= 0) return -1;
    // Decoding sets the script number only. The table pointers still belong to the previous script
    // until EnterScript replaces them.
    if (EnterScript(ctx, ctx->script) != 0) return -1;
  }
  if (ArgGiven(37)) {
    // Asks RunScriptPasses for another pass.
    RescanThreadsFlag = 1;
    if (keyed) SetNodeOrder(node, ApplyOrderOp(key_op, KeyBase(node), ArgIntValue(3)));
  }
  return 0;
}

// Without a path the running thread ends itself; with one, the named thread ends. The main thread
// is refused in both forms.
int32_t CmdThreadEnd() {
  if (DecodeCommandArgs(kSlotThreadEnd) != 0) return -1;
  if (!ArgGiven(0)) {
    if (CurrentThreadContext->main_thread) return RaiseScriptErrorF(101420, 1, CommandName(kSlotThreadEnd));
    RetireThreadNode(CurrentThreadNode);
    // No error is raised here: -1 ends the turn of a thread that has just left the tree. Its
    // context stays allocated, so the caller can still read it.
    return -1;
  }
  char path[kTreePathSize];
  if (ResolveThreadPath(path) < 0) return -1;
  if (std::strcmp(path, "SYSTEM") == 0) return RaiseScriptErrorF(101420, 1, CommandName(kSlotThreadEnd));
  ObjectTreeNode* node = nullptr;
  if (FindThreadNode(path, &node) != 0) return -1;
  if (!node) return RaiseScriptErrorF(101400, 1, CommandName(kSlotThreadEnd));
  const auto* ctx = static_cast<const ScriptThreadContext*>(node->payload);
  // The flag is tested as well as the name above, so the main thread is recognised by its context
  // too.
  if (ctx && ctx->main_thread) return RaiseScriptErrorF(101420, 1, CommandName(kSlotThreadEnd));
  RetireThreadNode(node);
  // The turn ends only when the thread ended itself.
  return node == CurrentThreadNode ? -1 : 0;
}

namespace {

// Stores a number into the answer variable (converted for a real variable).
void StoreNumber(const ArgVarRefRecord& ref, int64_t v) { SetArrayElementInt(ref.var_id, ref.element, v); }

// Stores a text, for a string variable only.
void StoreText(const ArgVarRefRecord& ref, const char* text) {
  const VarRecord* var = GetVarRecord(ref.var_id);
  if (var && var->type == kVarTypeString) StoreStringElement(ref.var_id, ref.element, text);
}

// The line of the instruction before the program counter (instruction 0 before the first step).
int64_t LineBeforePc(const ScriptThreadContext* ctx) { return ContextLineOf(ctx, ctx->pc > 0 ? ctx->pc - 1 : 0); }

}  // namespace

// Answers one question about a thread into the variable of keyword 1. The chain of tests sets the
// precedence: with keywords 3 and 7 both given, only 3 is answered.
int32_t CmdThreadGetInfo() {
  if (DecodeCommandArgs(kSlotThreadGetInfo) != 0) return -1;
  if (!ArgGiven(1)) return 0;  // no variable to answer into
  const ArgVarRefRecord ref = ArgVarRef(1);
  ObjectTreeNode* node = CurrentThreadNode;
  if (ArgGiven(0)) {
    char path[kTreePathSize];
    if (ResolveThreadPath(path) < 0) return -1;
    if (FindThreadNode(path, &node) != 0) return -1;
  }
  const ScriptThreadContext* ctx = node ? static_cast<const ScriptThreadContext*>(node->payload) : nullptr;
  const VarRecord* var = GetVarRecord(ref.var_id);
  // A thread that does not exist is no error: the variable gets 0 or empty text by its type.
  // Keyword 2 stores 1 for one that does, so a numeric variable tells the two apart.
  if (!ctx) {
    if (!var) return 0;
    if (var->type == kVarTypeInt) SetArrayElementInt(ref.var_id, ref.element, 0);
    if (var->type == kVarTypeFloat) SetArrayElementFloat(ref.var_id, ref.element, 0.0);
    if (var->type == kVarTypeString) StoreStringElement(ref.var_id, ref.element, "");
    return 0;
  }
  // Inside calls, level 0 of the return stacks belongs to the outermost call, so keywords 9, 10
  // and 11 give the place in the script that made it, not the place running now.
  const bool in_call = ctx->call_depth > 0;
  if (ArgGiven(2)) {
    if (var && var->type == kVarTypeInt) {
      SetArrayElementInt(ref.var_id, ref.element, 1);
    } else if (var && var->type == kVarTypeFloat) {
      SetArrayElementFloat(ref.var_id, ref.element, 1.0);
    } else {
      return RaiseScriptError(101140, 1);
    }
  } else if (ArgGiven(3)) {
    StoreNumber(ref, ctx->run1);
  } else if (ArgGiven(4)) {
    StoreNumber(ref, ctx->run2);
  } else if (ArgGiven(5)) {
    StoreNumber(ref, node->order_key);
  } else if (ArgGiven(6)) {
    StoreText(ref, ScriptNameOf(ctx->script));
  } else if (ArgGiven(9)) {
    StoreText(ref, ScriptNameOf(in_call ? ctx->return_script[0] : ctx->script));
  } else if (ArgGiven(8)) {
    // The program counter names the next instruction, so with a counter of 8 the line reported is
    // that of instruction 7.
    StoreNumber(ref, LineBeforePc(ctx));
  } else if (ArgGiven(11)) {
    StoreNumber(ref, in_call ? ctx->caller_line[0] : LineBeforePc(ctx));
  } else if (ArgGiven(12)) {
    StoreNumber(ref, ctx->text_word1);
  } else if (ArgGiven(13)) {
    StoreNumber(ref, ctx->text_word2);
  } else if (ArgGiven(16)) {
    StoreNumber(ref, ctx->block_depth);
  } else if (ArgGiven(17)) {
    StoreNumber(ref, ctx->call_depth);
  } else if (ArgGiven(18)) {
    StoreNumber(ref, ctx->loop_depth);
  } else if (ArgGiven(7)) {
    StoreNumber(ref, ctx->script);
  } else {
    // Keywords 10 and 19 are tested separately, so both can act, with 19 storing last.
    if (ArgGiven(10)) StoreNumber(ref, in_call ? ctx->return_script[0] : ctx->script);
    if (ArgGiven(19) && var && var->type == kVarTypeString) {
      const char* name = ScriptNameOf(ctx->script);
      // The encoder checks no bounds, so the buffer must hold the largest fixed part plus the
      // whole script name.
      std::vector<char> state(kThreadStateMaxFixed + std::strlen(name) + 1);
      const int32_t n = EncodeThreadState(state.data(), ctx);
      if (n < 0) return -1;
      // The length is passed on because the encoder writes no terminator.
      StoreStringValue(ref.var_id, ref.element, state.data(), static_cast<uint32_t>(n));
    }
  }
  return 0;
}
