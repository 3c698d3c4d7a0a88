// Registers the shell's script commands (menus, windows and the small host-service commands) in the
// command table.
#pragma once

void RegisterShellCommands();
