/*
 * Brings the engine from its arguments to running threads. EngineStartup fixes the order: hooks
 * and GUI, settings and system facts, packs, command tables, configuration, main window, object
 * trees, devices, system script, then the worker, sound and frame threads. The steps share
 * globals, and later ones read what earlier ones stored, so moving a step can make it see unset
 * values. A failure returns without undoing earlier steps; StartupProgress tells Shutdown whether
 * pixel workers are to be stopped. ResetStartup clears the state so that start-up can run again.
 */
#include "shell/startup.h"

#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "graphics/blend_tables.h"
#include "graphics/cg_record.h"
#include "graphics/cpu_present.h"
#include "graphics/font_table.h"
#include "graphics/gpu_device.h"
#include "graphics/message_text.h"
#include "graphics/message_text_commands.h"
#include "graphics/pixel_kernels.h"
#include "graphics/pixel_workers.h"
#include "graphics/present_row_copy.h"
#include "graphics/startup_tables.h"
#include "image/cg_commands.h"
#include "image/cg_folder.h"
#include "image/cg_save_entry.h"
#include "platform/audio_device.h"
#include "platform/clock.h"
#include "platform/fonts.h"
#include "platform/gui_pump.h"
#include "platform/host_facts.h"
#include "platform/joystick.h"
#include "platform/movie.h"
#include "platform/mpv/mpv_movie.h"
#include "platform/present.h"
#include "platform/process.h"
#include "platform/text_sjis.h"
#include "script/commands/random.h"
#include "script/commands/system_vars.h"
#include "script/data/fixed_values.h"
#include "script/data/pack_directory.h"
#include "script/data/pack_keys.h"
#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/object_tree.h"
#include "script/vars/assign.h"
#include "script/vm/command_args.h"
#include "script/vm/command_table.h"
#include "script/vm/compiled_files.h"
#include "script/vm/pause.h"
#include "script/vm/script_thread.h"
#include "script/vm/system_script.h"
#include "shell/appended_data.h"
#include "shell/compiler_start.h"
#include "shell/engine_paths.h"
#include "shell/file_system_ops.h"
#include "shell/frame_pacing.h"
#include "shell/frame_step.h"
#include "shell/frame_thread.h"
#include "shell/full_screen_menu_bar.h"
#include "shell/host_service_commands.h"
#include "shell/input_state.h"
#include "shell/menu_items.h"
#include "shell/process_flags.h"
#include "shell/shell_commands.h"
#include "shell/shell_hooks_install.h"
#include "shell/sound_start.h"
#include "shell/system_report.h"
#include "shell/user_settings.h"
#include "shell/window_messages.h"
#include "shell/window_records.h"
#include "shell/window_size.h"
#include "sound/media_commands.h"
#include "sound/sound_commands.h"
#include "sound/sound_keepalive.h"
#include "sound/sound_ring.h"
#include "sound/sound_tree.h"

int8_t CpuCount = 0;
int8_t PlannedWorkerCount = 0;
uint8_t JoystickAvailable = 0;
uint32_t TimerPeriodMin = 0;
char ScratchTextBuffer[kScratchTextSize] = {};
StartupProgressRecord StartupProgress = {};

namespace {

constexpr char kProbeFile[] = "kxcfg.ini";

// Built-in notices, converted to Shift-JIS once.
struct NoticeTexts {
  std::string error_caption = Utf8ToCp932("エラー");
  std::string old_windows = Utf8ToCp932("Windows95/NT3.5/NT4 では起動できません。");
  std::string no_window = Utf8ToCp932("ウィンドウが生成できませんでした。");
  std::string gpu_fallback = Utf8ToCp932("GPU描画が出来ませんでした。CPU描画に移行します。");
};
const NoticeTexts& Texts() {
  static const NoticeTexts texts;
  return texts;
}

// Drops a game window's root CG when its node is destroyed.
void ForgetWindowRoot(ObjectTreeNode* node, CgRecord*) {
  // Any record may point at the node, so the whole table is searched; a pointer left behind would
  // dangle.
  for (WindowRecord* r : WindowRecordTable.records) {
    if (r && r->root_cg == node) r->root_cg = nullptr;
  }
}

// Only the first argument is looked at. Both switches return -1 to stop start-up, and
// `switch_ended` tells the caller that this was no failure.
int HandleSwitches(bool* switch_ended) {
  if (CommandLineArgs.count < 1) return 0;
  const char* first = CommandLineArgs.args[1].c_str();
  if (strcasecmp(first, "/kxcfg") == 0) {
    *switch_ended = true;
    // The engine's own tool beside its executable; never a file of the game's folder (the current one).
    const std::string tool = EngineHelperPath(kSettingsToolProgram);
    // When no tool path is found nothing is started, but the run ends all the same.
    if (!tool.empty()) StartProgram(tool, {tool, "/kxcfg"});
    return -1;
  }
  if (strcasecmp(first, "/info") == 0) {
    *switch_ended = true;
    // The title is set first so that it is in place when the notice is raised.
    std::strcpy(ErrorDialogTitle, "License Information");
    RaiseError(100000, 1);
    return -1;
  }
  return 0;
}

// Check codes 25 and 26 bound values by the main window's logical size.
void ReadMainWindowSize(int32_t* width, int32_t* height) {
  // Without a main window both outputs keep the caller's values. The size is loaded once, so that
  // width and height belong together.
  const WindowRecord* main = MainWindowRecord();
  if (main == nullptr) return;
  const LogicalSize size = main->logical_size.load();
  *width = size.width;
  *height = size.height;
}

}  // namespace

void CopyCommandLineArgs(int argc, char** argv) {
  // The program name fills slot 0 and is not counted: argc 3 gives a count of 2. The clamp covers
  // an argc of 0 and drops arguments beyond the last slot; unused slots become empty strings.
  CommandLineArgs.count = std::clamp(argc - 1, 0, kCommandLineSlots - 1);
  for (int i = 0; i < kCommandLineSlots; ++i) {
    CommandLineArgs.args[i] = (i <= CommandLineArgs.count && i < argc && argv[i]) ? Utf8ToCp932(argv[i]) : "";
  }
}

void QuerySystemCaps() {
  WindowsCode = WindowsVersionCode();
  // The counter is an int8_t, so a machine with 200 processors is recorded as 127.
  CpuCount = static_cast<int8_t>(std::clamp(ProcessorCount(), 0, 127));
  PlannedWorkerCount = PixelWorkerCountFor(CpuCount, WorkerMaximum > 1 ? 1 : 0);
  HostDesktop desktop = {};
  HostDesktopGeometry(&desktop);
  DisplayGeometry.desktop_width = desktop.width;
  DisplayGeometry.desktop_height = desktop.height;
  DisplayGeometry.colour_depth = desktop.depth;
  // Compared unsigned: a rate the system cannot tell (0 or negative) is stored as -1 too.
  DisplayGeometry.refresh_rate = static_cast<uint32_t>(desktop.refresh) < 60 ? -1 : desktop.refresh;
}

int InitTables() {
  // A repeated call does nothing until ResetStartup clears the flag.
  if (StartupProgress.tables_ready) return 0;
  StartupProgress.tables_ready = 1;
  std::strcpy(ScratchTextBuffer, "tamoviel");
  RandomSeed(NowMs());
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  BuildArithmeticTables();
  FillBlendTables();
  InitEvalTables();
  InstallKeyEdgeHandlers();
  InitVarAssignOpTable();
  InitExprOpTable(1);
  InstallSystemVariables();
  RegisterCgCommands();
  RegisterTextCommands();
  RegisterShellCommands();
  RegisterHostCommands();
  RegisterSoundCommands();
  RegisterMediaCommands();
  InstallCgSaveService();
  SetMainWindowSizeSource(ReadMainWindowSize);
  ResetCheckSwitches();
  // A failure is kept until the end, so the fonts and the extension lists are set up in either
  // case.
  const int message_text_failed = InitMessageText();
  EnumerateFonts();
  uint32_t major = 0;
  if (GetDirectXVersion(&major, nullptr, nullptr) == 0) DirectXMajorVersion = major;
  // The number after the names counts the filled slots: four here, two for sounds.
  ImageExtensionList = {{".bmp", ".png", ".jpg", ".gif"}, 4};
  SoundExtensionList = {{".wav", ".ogg", nullptr, nullptr}, 2};
  return message_text_failed ? -1 : 0;
}

// Judges the current folder by creating a file in it, so the working directory must already be the
// folder in question.
void ProbeWritableFolder() {
  // The probe may only remove a file it made itself: an existing kxcfg.ini is left alone and a
  // file of a fresh name takes its place.
  int fd = open(kProbeFile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    close(fd);
    unlink(kProbeFile);
    ReadOnlyFolder = 0;
    return;
  }
  // EEXIST only says that the name is taken, so a second try decides. Any other error counts as a
  // folder that cannot be written.
  if (errno != EEXIST) {
    ReadOnlyFolder = 1;
    return;
  }
  // mkostemp writes the chosen name over the six X characters, so this has to be a writable array.
  char name[] = "kxcfg.ini.XXXXXX";
  fd = mkostemp(name, O_CLOEXEC);
  if (fd < 0) {
    ReadOnlyFolder = 1;
    return;
  }
  close(fd);
  unlink(name);
  ReadOnlyFolder = 0;
}

// Needs the main window's record with its final logical size, which the root CG and the window's
// folder take over.
int CreateObjectTrees() {
  WindowRecord* main = MainWindowRecord();
  auto* root = static_cast<CgRecord*>(std::calloc(1, sizeof(CgRecord)));
  if (!root) return RaiseError(100010, 1);
  const LogicalSize size = main->logical_size.load();
  root->width = size.width;
  root->height = size.height;
  // The tree's root owns this record from here; ResetStartup frees it.
  CgTreeRoot.payload = root;
  std::strcpy(CgCurrentDir, "W0");
  AddCgNodeDestroyHook(ForgetWindowRoot);
  AddCgNodeDestroyHook(ForgetPictureDragCg);
  if (!CreateCgFolder(CgCurrentDir, size.width, size.height, 1)) return -1;
  // The folder was created by name, and the window needs the node itself, so it is looked up under
  // the same name.
  ObjectTreeNode* folder = FindTreeNode(&CgTreeRoot, CgCurrentDir, 1);
  if (!folder) return RaiseErrorF(100230, 1, CgCurrentDir);
  main->root_cg = folder;
  CgRecordOf(folder)->window_mark = 1;

  if (CreateThreadTree() != 0) return -1;

  std::strcpy(SoundCurrentDir, "S0");
  if (CreateSoundTree() != 0) return -1;
  if (CreateMenuTree() != 0) return -1;
  return 0;
}

void InitTimerResolution() {
  // The clock already counts whole milliseconds; there is no system timer period to change.
  TimerPeriodMin = 1;
  // EndTimerPeriod clears this mark again at shutdown.
  StartupProgress.timer_period_begun = 1;
}

// Derives three sizes: the output size keeps the configured one, the logical size becomes the
// desktop for a screen saver, and the draw size follows the logical size unless that exceeds the
// desktop. It must run after the configured size is stored and before the buffer and the window
// are made.
void ComputeDisplaySizes() {
  WindowRecord* main = MainWindowRecord();
  LogicalSize size = main->logical_size.load();
  DisplayGeometry.output_width = size.width;
  DisplayGeometry.output_height = size.height;
  if (AppendedDataState.ScreenSaverBuild) {
    // A screen saver covers the desktop; its output size stays the configured one.
    size = {DisplayGeometry.desktop_width, DisplayGeometry.desktop_height};
    main->logical_size.store(size);
  }
  DisplayGeometry.draw_width = size.width;
  DisplayGeometry.draw_height = size.height;
  // One side too large is enough to replace both. On a 1920x1080 desktop, 1280x720 is drawn as it
  // is, while 2560x1440 and 1280x1200 both give a draw size of 960x540.
  if (size.width > DisplayGeometry.desktop_width || size.height > DisplayGeometry.desktop_height) {
    DisplayGeometry.draw_width = DisplayGeometry.desktop_width / 2;
    DisplayGeometry.draw_height = DisplayGeometry.desktop_height / 2;
  }
}

void AllocScreenBufferForDrawSize() { ReallocScreenBuffer(DisplayGeometry.draw_width, DisplayGeometry.draw_height); }

// Returns 0 when the engine is running, 1 when the system script could not be started, and -1 for
// every other failure or a handled switch.
int8_t EngineStartup(int argc, char** argv, bool* switch_ended) {
  *switch_ended = false;
  InstallShellHooks();
  CopyCommandLineArgs(argc, argv);
  // Before any file of the game is read or its compiler runs.
  SetFileCommandRoots();
  // The window system first, so that every notice of start-up is shown as a box; without a display it
  // runs headless.
  GuiStart(argc > 0 ? argv[0] : nullptr);
  SetMovieBackend(MpvMovieBackend());
  LoadUserSettings();
  SelectPixelKernels(AllowSse, AllowSse2);
  QuerySystemCaps();
  if (WindowsCode >= 1 && WindowsCode <= 19) {
    ErrorBox(Texts().error_caption.c_str(), Texts().old_windows.c_str());
    return -1;
  }
  if (InitPackNameTableAndKey() != 0) return -1;
  // Handled before the pack directory is built, so a switch does its work even when that step
  // would fail.
  if (HandleSwitches(switch_ended) != 0) return -1;
  if (BuildPackDirectory() != 0) return -1;
  // Outside the release layout the compiler step must succeed before start-up goes on; in it, the
  // project folder is simply the program folder.
  if (!ReleaseLayoutFlag) {
    if (RunCompilerLink() != 0) return -1;
  } else {
    EnginePaths.project_folder = EnginePaths.program_folder;
  }
  SetFontBackend(FreetypeFontBackend());
  if (InitTables() != 0) return -1;
  ProbeWritableFolder();

  if (CreateWindowRecords() != 0) return -1;
  if (LoadEngineConfig() != 0) return -1;
  WindowRecord* main = MainWindowRecord();
  // The sizes computed below start from this value, so the configuration has to be loaded first.
  main->logical_size.store({EngineConfig.main_width, EngineConfig.main_height});
  main->shown = static_cast<int8_t>(EngineConfig.show_at_first_frame);
  FrameThreadMode = EngineConfig.frame_thread_mode;
  SoundEnabled = EngineConfig.sound_enabled;
  ResizableWindow = EngineConfig.resizable;

  ComputeDisplaySizes();
  AllocScreenBufferForDrawSize();
  InitWindowRecord(main, EngineConfig.game_title);
  WindowRecordTable.slot_state[0].store(1);
  if (!CreateGameWindow(main, EnginePaths.InstanceName.c_str(), main->title)) {
    ErrorBox(Texts().error_caption.c_str(), Texts().no_window.c_str());
    return -1;
  }
  InitTimerResolution();
  DisplayGeometry.fullscreen_depth = DisplayGeometry.colour_depth;
  CreateMenuBarWindow();
  // Comes after the size computation, so a screen saver's root CG gets the desktop's size and not
  // the configured one.
  if (CreateObjectTrees() != 0) return -1;
  SetAudioDeviceBackend(SdlAudioDeviceBackend());
  // Any result but 1 turns sound off and start-up continues, which also skips the keep-alive sound
  // further down.
  if (SoundEnabled) SoundEnabled = InitDirectSound() == 1 ? 1 : 0;
  SetJoystickBackend(SdlJoystickBackend());
  JoystickAvailable = static_cast<uint8_t>(InitJoysticks());

  FrameClock.frame_time.store(0);
  HostDateTime local = {};
  HostLocalTime(&local);
  StartLocalTime = {local.year, local.month,  local.day_of_week, local.day,
                    local.hour, local.minute, local.second,      local.millisecond};
  if (GpuInUse) LogSystemInfo();

  // On failure the quit is requested and the function leaves before any worker, sound or frame
  // thread is started here.
  if (StartSystemScript() != 0) {
    RequestQuit();
    return 1;
  }
  // Without workers the pixel jobs run on the calling thread, so a failed start is no failure.
  if (StartPixelWorkers(PlannedWorkerCount) == 0) StartupProgress.pixel_workers_started = 1;
  AllocSoundNameSlots();
  StartSoundThread();
  // This can fail with the threads already started; the -1 leaves ending them to Shutdown.
  if (SoundEnabled && StartKeepAliveSound() != 0) return -1;
  StartScriptTimers();
  // A result of 1 means no GPU device: drawing moves to the CPU and the game goes on. Clearing
  // GpuInUse also makes Shutdown skip the release of the Direct3D objects.
  if (GpuInUse && InitDirect3D() == 1) {
    PixelShaderLevel = 0;
    CpuBilinear = 1;
    GpuInUse = 0;
    ErrorBox("", Texts().gpu_fallback.c_str());
  }
  // Last, so that no frame step runs before the drawing path and the timers are ready. A frame
  // thread that cannot be made leaves the frame steps to the GUI thread.
  if (FrameThreadMode && StartFrameThread() != 0) FrameThreadMode = 0;
  // Set after the attempt above because it may have cleared FrameThreadMode. With a frame thread,
  // presenting in place and the row copier are both off; without one, both are on.
  PresentRootsInPlace.store(FrameThreadMode ? 0 : 1);
  InstallPresentRowCopier(FrameThreadMode == 0);
  return 0;
}

void ResetStartup() {
  PresentRootsInPlace.store(0);
  InstallPresentRowCopier(false);
  CommandLineArgs = CommandLineArgsRecord{};
  WindowsCode = 0;
  CpuCount = 0;
  PlannedWorkerCount = 0;
  ResetDisplayGeometry();
  // The presenter is told before the pixels are freed, while the pointer still names live memory.
  PresentPixelsGone(ScreenBuffer.pixels);
  std::free(ScreenBuffer.pixels);
  ScreenBuffer = {};
  ReadOnlyFolder = 0;
  JoystickAvailable = 0;
  StartLocalTime = {};
  TimerPeriodMin = 0;
  DirectXMajorVersion = 0;
  ScratchTextBuffer[0] = '\0';
  ImageExtensionList = {};
  SoundExtensionList = {};
  // Also clears the tables mark, so the next InitTables does its work again.
  StartupProgress = {};
  ResetMessageText();
  ResetFontTable();
  // The children go before the root's own record, and the pointer is then cleared so that a second
  // reset frees nothing twice.
  DeleteCgChildren(&CgTreeRoot);
  std::free(CgTreeRoot.payload);
  CgTreeRoot.payload = nullptr;
  FreeSoundTree();
  FreeMenuTree();
  ResetThreadTree();
}
