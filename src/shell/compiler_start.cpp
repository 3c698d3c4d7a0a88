#include "shell/compiler_start.h"

#include <sys/stat.h>

#include <string>

#include "platform/process.h"
#include "platform/random_bits.h"
#include "script/data/compiler_link.h"
#include "script/data/fixed_values.h"
#include "shell/engine_paths.h"
#include "shell/startup.h"

namespace {

struct Compiler {
  std::string path;
  bool named_by_game;
};

// The compiler of the game folder whenever the game ships one (it starts only if it may), else the
// project's pass-through compiler beside the engine; with neither, the game folder's (missing) path,
// so the licence notice follows.
Compiler ChooseCompiler() {
  const std::string own = HostPaths.game_folder + "/" + kCompilerProgram;
  struct stat st;
  if (lstat(own.c_str(), &st) == 0) return {own, true};
  const std::string beside = EngineHelperPath(kPassThroughCompiler);
  if (!beside.empty()) return {beside, false};
  return {own, true};
}

int InitTablesWhileCompiling() { return InitTables(); }

}  // namespace

int RunCompilerLink() {
  const Compiler compiler = ChooseCompiler();
  // The project folder as start-up took it: a refused one has given way to the game folder already.
  const CompilerLinkSetup setup{
      compiler.path,         compiler.named_by_game,
      HostPaths.game_folder, InitTablesWhileCompiling,
      RandomBits64,          {std::string(kProjectFolderEnv) + "=" + HostPaths.project_folder}};
  std::string project;
  const int result = RunCompiler(setup, &project);
  if (result != 0) return result;
  std::string engine_form = EngineFormOfHostPath(project);
  if (engine_form.empty() || engine_form.back() != '\\') engine_form.push_back('\\');
  EnginePaths.project_folder = engine_form;
  return 0;
}
