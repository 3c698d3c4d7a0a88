// The CG commands' places in the command handler table.
#pragma once

// Registers the CG set, delete and information commands (start-up, and tests that run scripts).
void RegisterCgCommands();
