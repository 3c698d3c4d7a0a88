#include "shell/compiler_start.h"

#include <unistd.h>

#include <string>

#include "platform/random_bits.h"
#include "script/data/compiler_link.h"
#include "script/data/fixed_values.h"
#include "shell/engine_paths.h"
#include "shell/startup.h"

namespace {

// The compiler of the game folder, else the project's pass-through compiler installed beside the
// engine; with neither, the game folder's (missing) path, so the licence notice follows.
std::string CompilerProgram() {
  const std::string own = HostPaths.game_folder + "/" + kCompilerProgram;
  if (access(own.c_str(), F_OK) == 0) return own;
  const size_t slash = HostPaths.program_file.rfind('/');
  if (slash != std::string::npos) {
    const std::string beside = HostPaths.program_file.substr(0, slash) + "/kxcom";
    if (access(beside.c_str(), X_OK) == 0) return beside;
  }
  return own;
}

int InitTablesWhileCompiling() { return InitTables(); }

}  // namespace

int RunCompilerLink() {
  const CompilerLinkSetup setup{CompilerProgram(), HostPaths.game_folder, InitTablesWhileCompiling, RandomBits64};
  std::string project;
  const int result = RunCompiler(setup, &project);
  if (result != 0) return result;
  std::string engine_form = EngineFormOfHostPath(project);
  if (engine_form.empty() || engine_form.back() != '\\') engine_form.push_back('\\');
  EnginePaths.project_folder = engine_form;
  return 0;
}
