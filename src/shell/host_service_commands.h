// Registers the host-service commands of the shell: clipboard, text files, the message box, files.
#pragma once

void RegisterHostCommands();
