/*
 * Forwards two requests through one atomic table pointer that is never null: it starts at a table
 * of empty functions, and installing null returns to it.
 */
#include "script/vm/shell_hooks.h"

#include <atomic>

namespace {

void Nothing() {}

const ShellHookTable kNoShell = {Nothing, Nothing};
std::atomic<const ShellHookTable*> current_hooks{&kNoShell};

}  // namespace

void ShowCursorBeforeModalBox() { current_hooks.load(std::memory_order_acquire)->show_cursor(); }

void ResetPacingAfterLoad() { current_hooks.load(std::memory_order_acquire)->reset_pacing_base(); }

void SetShellHooks(const ShellHookTable* table) {
  current_hooks.store(table ? table : &kNoShell, std::memory_order_release);
}
