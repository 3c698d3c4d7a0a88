// The scheduler pass: every runnable thread gets at most one turn and runs instructions until a
// handler ends it. Children run from the last to the first, so the greatest order key runs first.
#include <string>

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/notice.h"
#include "platform/text_sjis.h"
#include "script/errors/error_report.h"
#include "script/vm/debug_mode.h"
#include "script/vm/pause.h"
#include "script/vm/script_thread.h"
#include "script/vm/stop_flag.h"

uint64_t ThreadPassCounter = 0;
uint32_t RescanThreadsFlag = 0;
ScriptThreadContext* CurrentThreadContext = nullptr;
ObjectTreeNode* CurrentThreadNode = nullptr;
uint32_t CurrentInstructionIndex = 0;
uint8_t LastHandlerResult = 0;
uint64_t InstructionCounter = 0;
uint8_t CornerVisitMask = 0;

namespace {

// Debug mode: four visits of the cursor to the desktop's corners ask whether to quit.
void CheckCornerQuit() {
  int32_t x, y, w, h;
  if (!CursorScreenPos(&x, &y)) return;
  DesktopSize(&w, &h);
  if (x <= 8 && y <= 8) {
    CornerVisitMask |= 1;
  } else if (x <= 8 && y >= h - 9) {
    CornerVisitMask |= 2;
  } else if (x >= w - 9 && y <= 8) {
    CornerVisitMask |= 4;
  } else if (x >= w - 9 && y >= h - 9) {
    CornerVisitMask |= 8;
  }
  if (CornerVisitMask != 15) return;
  CornerVisitMask = 0;
  static const std::string text =
      Utf8ToCp932("マウスによる画面四隅への移動を検出しました。\n\n強制的に終了します。よろしいですか？");
  static const std::string caption = Utf8ToCp932("[デバッグ機能]");
  if (GetNoticeBackend()->ask_yes_no(caption.c_str(), text.c_str(), true)) StopFlag.store(1);
}

// A program counter past the script's end would read outside its tables.
void ReportRunOff() { RaiseScriptError(900000, 1); }

// The instruction loop of one turn; debug mode adds the corner-quit check every 1024 instructions,
// chosen at compile time so that the usual loop pays nothing for it. The pause handling is chosen
// once per turn: a pause begins only in the input update between frames, never within a turn, and
// the pause wrapper itself lets every instruction through once the pause has ended.
template <bool kDebug>
void RunInstructions(ScriptThreadContext* ctx) {
  const int array = (RunWhileInactive | (InactivePauseState ^ 1)) ? 1 : 0;
  // No handler reads the last result: it stays in a register until the turn ends.
  uint8_t result = 0;
  while (StopFlag.load(std::memory_order_relaxed) == 0 && result == 0) {
    const uint32_t index = ctx->pc;
    if (index >= ctx->instruction_count) {
      ReportRunOff();
      break;
    }
    CurrentInstructionIndex = index;
    ctx->pc = index + 1;
    result = static_cast<uint8_t>(ctx->handler_pair[array][index]());
    if constexpr (kDebug) {
      if ((++InstructionCounter & 1023) == 0) CheckCornerQuit();
    }
  }
  LastHandlerResult = result;
}

void RunTurn(ScriptThreadContext* ctx) {
  if (DebugMode) {
    RunInstructions<true>(ctx);
  } else {
    RunInstructions<false>(ctx);
  }
}

}  // namespace

int32_t RunScriptThreads(ObjectTreeNode* folder) {
  ScriptThreadContext* const saved_context = CurrentThreadContext;
  ObjectTreeNode* const saved_node = CurrentThreadNode;
  // The children by position from the last; while no node has been linked or unlinked since the
  // last look-up, the child at the next position down is the previous sibling.
  ObjectTreeNode* child = nullptr;
  uint32_t links_seen = 0;
  for (int32_t position = static_cast<int32_t>(folder->child_count); position >= 1; --position) {
    if (StopFlag.load(std::memory_order_relaxed) != 0) break;
    child = child != nullptr && links_seen == TreeLinkGeneration ? child->prev_sibling : TreeNthChild(folder, position);
    links_seen = TreeLinkGeneration;
    if (!child) continue;
    auto* ctx = static_cast<ScriptThreadContext*>(child->payload);
    if (!ctx || !ctx->run1 || !ctx->run2) continue;
    if (child->is_folder) {
      RunScriptThreads(child);
      continue;
    }
    CurrentThreadContext = ctx;
    CurrentThreadNode = child;
    if (ctx->last_pass == ThreadPassCounter) continue;
    ctx->last_pass = ThreadPassCounter;
    if (ctx->text_wait && MessageTextStep) MessageTextStep(ctx);
    if (ctx->text_wait) continue;
    if (ctx->wait_frames != 0) --ctx->wait_frames;
    if (ctx->wake_pending) {
      // Compared as a signed distance so that a wait survives the clock's 32-bit wrap.
      if (static_cast<int32_t>(NowMs() - ctx->wake_time) >= 0) {
        ctx->wake_pending = 0;
        ctx->wake_time = 0;
      }
    }
    if (ctx->wait_frames != 0 || ctx->wake_pending) continue;
    RunTurn(ctx);
  }
  // Outside a pass no thread is current, so later errors carry no script header.
  CurrentThreadContext = saved_context;
  CurrentThreadNode = saved_node;
  return 0;
}

int32_t RunScriptPasses() {
  do {
    RescanThreadsFlag = 0;
    ++ThreadPassCounter;
    RunScriptThreads(&ThreadTreeRoot);
    if (StopFlag.load() != 0) return 1;
  } while (RescanThreadsFlag != 0);
  return 0;
}

void ResetScheduler() {
  ThreadPassCounter = 0;
  RescanThreadsFlag = 0;
  CurrentThreadContext = nullptr;
  CurrentThreadNode = nullptr;
  CurrentInstructionIndex = 0;
  LastHandlerResult = 0;
  InstructionCounter = 0;
  CornerVisitMask = 0;
  MessageTextStep = nullptr;
}
