// The CG commands' places in the command handler table.
#pragma once

// Registers the CG set, operate, delete and information commands and the frame-set commands
// (start-up, and tests that run scripts).
void RegisterCgCommands();
