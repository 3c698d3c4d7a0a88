#include "demo_game.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "demo_pictures.h"
#include "demo_sound.h"
#include "demo_text.h"
#include "support/writer/command_schema_cg.h"
#include "support/writer/command_schema_cg_operate.h"
#include "support/writer/command_schema_host.h"
#include "support/writer/command_schema_media.h"
#include "support/writer/command_schema_runtime.h"
#include "support/writer/command_schema_shell.h"
#include "support/writer/command_schema_sound.h"
#include "support/writer/pack_writer.h"
#include "support/writer/settings_writer.h"

namespace demo {

namespace {

using kxw::Bytecode;
namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

constexpr int64_t kKeyS = 'S', kKeyP = 'P', kKeyH = 'H', kKeyEscape = 27, kKeyLeft = 37, kKeyRight = 39;
constexpr uint16_t kArgCountVar = 0x0D, kArgTextVar = 0x0C, kKeyCounterVar = 0x6D, kMenuCommandVar = 0x61;
constexpr uint16_t kDocumentsVar = 0x4B;  // the engine's own folder in the player's documents
constexpr int64_t kKeyMouseRight = 2;
constexpr int64_t kMenuSave = 1, kMenuLoad = 2, kMenuQuit = 3;
constexpr int64_t kSpeed = 3;

// The system variables the script reads by element, with their dimensions.
kxw::VarDecl ArrayVar(uint16_t id, uint8_t type, uint32_t size) {
  kxw::VarDecl d;
  d.var = id;
  d.type = type;
  d.dims = {size};
  if (type == 3) d.text = Bytecode().Str("");
  return d;
}

kxw::VarDecl TextVar(uint16_t id) {
  kxw::VarDecl d;
  d.var = id;
  d.type = 3;
  d.text = Bytecode().Str("");
  return d;
}

kxw::VarDecl IntVar(uint16_t id, int64_t value) {
  kxw::VarDecl d;
  d.var = id;
  d.type = 1;
  d.int_value = value;
  d.float_value = static_cast<double>(value);
  return d;
}

Bytecode V(uint16_t id) { return Bytecode().Var(id); }
Bytecode Ref(uint16_t id) { return Bytecode().VarRef(id); }
Bytecode N(int64_t v) { return Bytecode().Int(v); }
Bytecode KeyCounter(int64_t key) { return Bytecode().Elem(kKeyCounterVar, {N(key)}); }

void Set(kxw::ScriptWriter& s, uint16_t var, const Bytecode& value) { s.Assign(Ref(var), value); }

// var := value when `condition`.
void SetWhen(kxw::ScriptWriter& s, const Bytecode& condition, uint16_t var, int64_t value) {
  s.If(condition);
  Set(s, var, N(value));
  s.EndIf();
}

kxw::ArgSpec Path(const char* p) { return kxw::StrArg(kw::kCgPath, p); }

// A small copy of the light, scaled down with the bicubic scaler, turned a quarter and toned sepia,
// sits in the top left corner.
void WriteTransformedSprite(kxw::ScriptWriter& s) {
  auto op = [&](std::vector<kxw::ArgSpec> args) { s.Cmd(cmd::kCgOperate, std::move(args)); };
  op({kxw::StrArg(kw::kOpPath, "light"), kxw::StrArg(kw::kOpOutput, "badge"), kxw::IntArg(kw::kOpScale30, 1),
      kxw::IntArg(kw::kOpWidth, kBallSize / 2), kxw::IntArg(kw::kOpHeight, kBallSize / 2)});
  op({kxw::StrArg(kw::kOpPath, "badge"), kxw::IntArg(kw::kOpRotate, 1), kxw::Arg(kw::kOpParam, N(90))});
  op({kxw::StrArg(kw::kOpPath, "badge"), kxw::IntArg(kw::kOpSepia, 1)});
  s.Cmd(cmd::kCgSet, {Path("badge"), kxw::IntArg(kw::kCgOrder, 4), kxw::IntArg(kw::kCgX, 8), kxw::IntArg(kw::kCgY, 8)});
}

// P keeps the background as a PNG picture in the engine's documents folder, where a game may write:
// <documents>/Kestrix/demo/shot.png.
void KeepScreenshotOnP(kxw::ScriptWriter& s) {
  const Bytecode folder = V(kDocumentsVar).Str("\\demo\\").Add();
  s.If(KeyCounter(kKeyP).Int(1).Eq());
  s.Cmd(cmd::kFile,
        {kxw::Arg(kw::kFileFolder, Bytecode(folder), kxw::expr_type::kString), kxw::IntArg(kw::kFileMakeFolder, 1)});
  s.Cmd(cmd::kFile, {kxw::Arg(kw::kFileA, Bytecode(folder).Str("shot").Add(), kxw::expr_type::kString),
                     kxw::StrArg(kw::kFileCg, "bg"), kxw::IntArg(kw::kFilePng, 1)});
  s.EndIf();
}

// H opens the demo's manual, a page beside the game, with the desktop's own viewer: a document the
// desktop shows rather than runs.
void OpenManualOnH(kxw::ScriptWriter& s) {
  s.If(KeyCounter(kKeyH).Int(1).Eq());
  s.Cmd(cmd::kFile, {kxw::StrArg(kw::kFileA, kManualPage), kxw::IntArg(kw::kFileOpen, 1)});
  s.EndIf();
}

void SaveCount(kxw::ScriptWriter& s) {
  s.Cmd(cmd::kSaveDataSave, {kxw::StrArg(kw::kSaveFile, kSaveFile), kxw::IntArg(kw::kSaveEntry, 1),
                             kxw::Arg(kw::kSaveVar, Ref(kSavesVar))});
}

// The game menu (save, load, quit): the main window's menu bar, and a popup on a right click.
void AddDemoMenus(kxw::ScriptWriter& s) {
  auto item = [&](const char* path, const char* text, int64_t order, int64_t id) {
    s.Cmd(cmd::kMenuItemSet, {kxw::StrArg(kw::kMenuPath, path), kxw::StrArg(kw::kMenuText, text),
                              kxw::IntArg(kw::kMenuOrder, order), kxw::IntArg(kw::kMenuId, id)});
  };
  item("game/", "&Game", 1, 0);
  item("game/save", "&Save", 1, kMenuSave);
  item("game/load", "&Load", 2, kMenuLoad);
  item("game/sep", "", 3, 0);
  item("game/quit", "&Quit", 4, kMenuQuit);
  s.Cmd(cmd::kWindow, {kxw::StrArg(kw::kWinMenuBar, "game/")});
}

// Inside the frame loop: a right click opens the menu as a popup; a chosen item is carried out and
// the menu command cleared. Quit leaves the loop.
void AddDemoMenuActions(kxw::ScriptWriter& s) {
  s.If(KeyCounter(kKeyMouseRight).Int(1).Eq());
  s.Cmd(cmd::kMenuShow, {kxw::StrArg(kw::kMenuShowPath, "game/"), kxw::IntArg(kw::kMenuShowOpen, 1)});
  s.EndIf();
  s.If(V(kMenuCommandVar).Int(kMenuSave).Eq());
  Set(s, kSavesVar, V(kSavesVar).Int(1).Add());
  SaveCount(s);
  s.EndIf();
  // Only a save of this run is loaded back: without one there is nothing to load.
  s.If(V(kMenuCommandVar).Int(kMenuLoad).Eq().Then(V(kSavesVar).Int(0).Gt()).And());
  s.Cmd(cmd::kSaveDataLoad, {kxw::StrArg(kw::kSaveFile, kSaveFile), kxw::IntArg(kw::kSaveEntry, 1),
                             kxw::Arg(kw::kSaveVar, Ref(kSavesVar))});
  s.EndIf();
  s.If(V(kMenuCommandVar).Int(kMenuQuit).Eq());
  s.Break();
  s.EndIf();
  Set(s, kMenuCommandVar, N(0));
}

// The intro: the movie plays over the window until it ends, then goes.
void PlayIntroMovie(kxw::ScriptWriter& s) {
  s.Cmd(cmd::kMovie, {kxw::StrArg(kw::kMoviePath, kIntroMovie), kxw::IntArg(kw::kMoviePlay, 1)});
  s.Loop(N(-1));
  s.Cmd(cmd::kMovieGetInfo,
        {kxw::IntArg(kw::kMovieInfoPlaying, 1), kxw::Arg(kw::kMovieInfoResult, Ref(kIntroPlayingVar))});
  s.If(V(kIntroPlayingVar).Int(0).Eq());
  s.Break();
  s.EndIf();
  s.Cmd(cmd::kWait, {kxw::IntArg(0, 1)});
  s.EndLoop();
  s.Cmd(cmd::kMovieStop);
}

// One second of a small picture (the player stretches it over the window) that fades from black to
// the demo's blue.
std::vector<uint8_t> IntroMovie() {
  constexpr int32_t kW = 160, kH = 120, kFrames = 15;
  const std::string header = "YUV4MPEG2 W160 H120 F15:1 Ip A1:1 C420jpeg\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  for (int32_t f = 0; f < kFrames; ++f) {
    const std::string frame = "FRAME\n";
    out.insert(out.end(), frame.begin(), frame.end());
    const int32_t level = f * 256 / kFrames;
    out.insert(out.end(), kW * kH, static_cast<uint8_t>(16 + 60 * level / 256));
    out.insert(out.end(), kW * kH / 4, static_cast<uint8_t>(128 + 90 * level / 256));
    out.insert(out.end(), kW * kH / 4, static_cast<uint8_t>(128 - 20 * level / 256));
  }
  return out;
}

void WriteScript(kxw::ScriptWriter& s) {
  s.Label("SYSTEM_START");
  PlayIntroMovie(s);
  s.Cmd(cmd::kCgSet, {Path("bg"), kxw::StrArg(kw::kCgFile, "demo_bg"), kxw::IntArg(kw::kCgOrder, 1)});
  s.Cmd(cmd::kCgSet, {Path("light"), kxw::StrArg(kw::kCgFile, "demo_ball"), kxw::IntArg(kw::kCgOrder, 2),
                      kxw::IntArg(kw::kCgBlend, 1), kxw::Arg(kw::kCgX, V(kXVar)), kxw::Arg(kw::kCgY, V(kYVar))});
  s.Cmd(cmd::kCgSet, {Path("panel"), kxw::StrArg(kw::kCgFile, "demo_panel"), kxw::IntArg(kw::kCgOrder, 3),
                      kxw::IntArg(kw::kCgY, kPanelY), kxw::IntArg(kw::kCgOpacity, kPanelOpacity)});
  StartMessageWindow(s);
  WriteTransformedSprite(s);
  // A number as the first argument: the demo ends after that many seconds (at 60 frames each).
  s.If(V(kArgCountVar).Int(1).Ge());
  Set(s, kLimitVar, Bytecode().Elem(kArgTextVar, {N(1)}).ToNumber().Int(60).Mul());
  s.EndIf();
  AddDemoMenus(s);

  StartMusic(s);

  s.Loop(N(-1));
  Set(s, kFrameVar, V(kFrameVar).Int(1).Add());
  ChimeOnSpace(s, kKeyCounterVar);
  // The arrow keys steer the light; the edges turn it back.
  SetWhen(s, KeyCounter(kKeyLeft).Int(0).Gt(), kDxVar, -kSpeed);
  SetWhen(s, KeyCounter(kKeyRight).Int(0).Gt(), kDxVar, kSpeed);
  Set(s, kXVar, V(kXVar).Then(V(kDxVar)).Add());
  Set(s, kYVar, V(kYVar).Then(V(kDyVar)).Add());
  SetWhen(s, V(kXVar).Int(0).Le(), kDxVar, kSpeed);
  SetWhen(s, V(kXVar).Int(kBallMaxX).Ge(), kDxVar, -kSpeed);
  SetWhen(s, V(kYVar).Int(0).Le(), kDyVar, kSpeed - 1);
  SetWhen(s, V(kYVar).Int(kBallMaxY).Ge(), kDyVar, 1 - kSpeed);
  s.Cmd(cmd::kCgSet, {Path("light"), kxw::Arg(kw::kCgX, V(kXVar)), kxw::Arg(kw::kCgY, V(kYVar))});
  // S saves how many times it was pressed; Esc ends the demo.
  s.If(KeyCounter(kKeyS).Int(1).Eq());
  Set(s, kSavesVar, V(kSavesVar).Int(1).Add());
  SaveCount(s);
  s.EndIf();
  KeepScreenshotOnP(s);
  OpenManualOnH(s);
  AddDemoMenuActions(s);
  s.If(KeyCounter(kKeyEscape).Int(1).Eq());
  s.Break();
  s.EndIf();
  s.If(V(kLimitVar).Int(0).Gt().Then(V(kFrameVar).Then(V(kLimitVar)).Ge()).And());
  s.Break();
  s.EndIf();
  s.Cmd(cmd::kWait, {kxw::IntArg(0, 1)});
  s.EndLoop();
  s.End();
  WriteMessageThread(s);
}

}  // namespace

kxw::GameSpec DemoGame(bool frame_thread) {
  kxw::GameSpec game;
  game.config.frame_thread = frame_thread ? 1 : 0;
  kxw::AddCgCommands(&game.schema);
  kxw::AddSoundCommands(&game.schema);
  game.config.sound = 1;
  game.config.width = kScreenW;
  game.config.height = kScreenH;
  game.config.title = kTitle;
  game.config.framed = 1;
  game.decls = {IntVar(kFrameVar, 0),        IntVar(kLimitVar, 0),
                IntVar(kXVar, 40),           IntVar(kYVar, 30),
                IntVar(kDxVar, kSpeed),      IntVar(kDyVar, kSpeed - 1),
                IntVar(kSavesVar, 0),        ArrayVar(kKeyCounterVar, 1, 1024),
                ArrayVar(kArgTextVar, 3, 9), IntVar(kArgCountVar, 0),
                IntVar(kMenuCommandVar, 0),  IntVar(kIntroPlayingVar, 0),
                TextVar(kDocumentsVar)};
  kxw::ScriptWriter s(0, "demo.kxs");
  WriteScript(s);
  game.scripts.push_back(std::move(s));
  return game;
}

namespace {

// The GPU demo gets a settings file with the engine's defaults but GPU drawing at the bicubic level;
// the CPU demo has none, so a settings file of an earlier GPU build goes.
bool WriteDrawingSettings(const std::string& folder, bool gpu) {
  const std::string path = folder + "/kxcfg.dat";
  if (!gpu) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return !ec;
  }
  // Words: 0 movie back end 1, 2/3 SSE allowed, 4 two workers, 6 mode search on, 7 scaling 1, 8 GPU level 3.
  return kxw::WriteUserSettings(folder,
                                kxw::UserSettingsWords({{0, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 0}, {7, 0}, {8, 0}}));
}

}  // namespace

std::string ManualPage() {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Kestrix Demo</title></head><body>\n"
         "<h1>Kestrix Demo</h1>\n<ul>\n<li>Arrow keys steer the light; Space chimes.</li>\n"
         "<li>S saves the number of saves; the Game menu (also on a right click) saves, loads and quits.</li>\n"
         "<li>P keeps a picture of the background as Kestrix/demo/shot.png in your documents folder.</li>\n"
         "<li>H opens this page; Esc ends the demo.</li>\n</ul>\n</body></html>\n";
}

bool WriteDemo(const std::string& folder, bool frame_thread, bool gpu) {
  std::vector<kxw::PackEntrySpec> entries;
  for (const kxw::GameFile& f : kxw::GameFiles(DemoGame(frame_thread))) {
    kxw::PackEntrySpec e;
    e.name = f.first;
    e.data = f.second;
    e.compress = true;
    entries.push_back(std::move(e));
  }
  const std::pair<const char*, std::vector<uint8_t>> pictures[] = {{"demo_bg.png", BackgroundPng()},
                                                                   {"demo_ball.png", BallPng()},
                                                                   {"demo_panel.png", PanelPng()},
                                                                   {"demo_text.png", TextLayerPng()}};
  for (const auto& [name, png] : pictures) {
    if (png.empty()) return false;
    kxw::PackEntrySpec e;
    e.name = name;
    e.data = png;
    e.file_type = 2;  // PNG
    entries.push_back(std::move(e));
  }
  std::vector<kxw::PackEntrySpec> sounds = SoundEntries();
  if (sounds.empty()) return false;
  entries.insert(entries.end(), sounds.begin(), sounds.end());
  const std::string manual = ManualPage();
  return kxw::WriteBytesFile(folder + "/" + kIntroMovie, IntroMovie()) &&
         kxw::WriteBytesFile(folder + "/" + kManualPage, std::vector<uint8_t>(manual.begin(), manual.end())) &&
         kxw::WritePackFile(folder + "/demo.kxp", kxw::BuildPack(entries)) && WriteDrawingSettings(folder, gpu);
}

}  // namespace demo
