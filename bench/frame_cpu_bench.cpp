// The whole engine's cost per frame: the kestrix program runs writer-made games of one scene (a
// 1280x720 opaque background, six 256x256 sprites with per-pixel alpha, three at full and three at half
// opacity, partly off the window, and a 1280x200 message window at opacity 180), still and with every
// sprite moving each frame, with one and with two pixel workers (offscreen windows on a 1920x1080
// screen unless QT_QPA_PLATFORM names another platform).
//
// Frames back to back: the games raise the frame rate far past what a frame costs, with frame
// skipping off, and each game runs twice, for a short and a long number of frames. The difference
// of the two runs' CPU time (user + system, all threads, from the process's resource usage) and of
// their wall time, over the difference of their frames, is the cost of one frame without the
// start-up and the end. A changed frame costs what a moving frame costs above a still one. Against
// them: pixman composing the same dirty rectangles on one thread here, and pixman composing only the
// changed places in them (each sprite's old and new place), as the engine does. Everything is measured
// in three rounds, pixman and the games in turn, and the medians are printed: on a shared machine a
// slower spell then weighs on the engine and the reference alike.
//
// At the usual 60 frames per second: the CPU time of a still game, read through the process's CPU
// clock over a window of its run that leaves out the start-up and the end.
//
// usage: frame_cpu_bench [frames (600, at least 300)] [folder to keep the games in]
#include <fcntl.h>
#include <pixman.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/writer/command_schema_cg.h"
#include "support/writer/command_schema_shell.h"
#include "support/writer/game_writer.h"
#include "support/writer/image_png_builder.h"
#include "support/writer/pack_writer.h"
#include "support/writer/settings_writer.h"

extern char** environ;

namespace {

using kxw::Bytecode;
namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

constexpr int32_t kW = 1280, kH = 720, kSprite = 256, kMsgH = 200, kMsgY = kH - kMsgH;
constexpr int32_t kMsgOpacity = 180;
constexpr uint16_t kFrameVar = 1000;
constexpr int kRounds = 3;

struct Sprite {
  int32_t x, y, opacity;
};
const Sprite kSprites[6] = {{-60, 100, 256}, {300, -80, 256}, {1150, 480, 256},
                            {500, 300, 128}, {900, 150, 128}, {1100, 560, 128}};

// Where a sprite is at frame f of the moving game: it walks right and down, and jumps back every 64
// frames.
int32_t SpriteX(const Sprite& s, int64_t f) { return s.x + static_cast<int32_t>(f % 64) * 4; }
int32_t SpriteY(const Sprite& s, int64_t f) { return s.y + static_cast<int32_t>(f % 64) * 2; }

uint32_t BackgroundAt(int32_t x, int32_t y) {
  return 0xFF000000u | uint32_t((x ^ y) & 255) << 16 | uint32_t((x * 7) & 255) << 8 | uint32_t((y * 3) & 255);
}
uint32_t MessageAt(int32_t x, int32_t y) {
  return 0xFF000000u | uint32_t(20 + y / 4) << 16 | uint32_t(x / 8) << 8 | 90;
}
// A soft disc: opaque inside, fading to transparent at its edge.
uint32_t SpriteAt(int32_t x, int32_t y) {
  const double d = std::hypot(x + 0.5 - kSprite / 2.0, y + 0.5 - kSprite / 2.0) / (kSprite / 2.0);
  const int a = d < 0.7 ? 255 : d > 1.0 ? 0 : static_cast<int>((1.0 - d) / 0.3 * 255.0);
  return uint32_t(a) << 24 | uint32_t((x * 3) & 255) << 16 | uint32_t((y * 5) & 255) << 8 | uint32_t((x + y) & 255);
}

template <class F>
std::vector<uint8_t> Png(int32_t w, int32_t h, bool alpha, F at) {
  kxw::PngFixture f;
  f.width = static_cast<uint32_t>(w);
  f.height = static_cast<uint32_t>(h);
  f.colour_type = alpha ? 6 : 2;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = at(x, y);
      f.samples.insert(f.samples.end(), {uint16_t((p >> 16) & 255), uint16_t((p >> 8) & 255), uint16_t(p & 255)});
      if (alpha) f.samples.push_back(uint16_t(p >> 24));
    }
  }
  return kxw::BuildPng(f);
}

kxw::ArgSpec Path(const std::string& p) { return kxw::StrArg(kw::kCgPath, p); }

// Frames per second that no frame can keep up with: the pacing never sleeps.
constexpr int32_t kUnpacedRate = 100000;

// The scene, then `frames` frames; the moving game places every sprite anew each frame. `unpaced`
// runs the frames back to back with frame skipping off; otherwise at 60 per second.
kxw::GameSpec SceneGame(bool moving, int64_t frames, bool unpaced) {
  kxw::GameSpec game;
  kxw::AddCgCommands(&game.schema);
  kxw::AddShellCommands(&game.schema);
  game.config.width = kW;
  game.config.height = kH;
  game.config.framed = 1;
  kxw::VarDecl frame;
  frame.var = kFrameVar;
  frame.type = 1;
  game.decls = {frame};
  kxw::ScriptWriter s(0, "scene.kxs");
  s.Label("SYSTEM_START");
  if (unpaced) s.Cmd(cmd::kFrameRate, {kxw::IntArg(kw::kFpsRate, kUnpacedRate), kxw::IntArg(kw::kFpsSkip, 0)});
  s.Cmd(cmd::kCgSet, {Path("bg"), kxw::StrArg(kw::kCgFile, "fc_bg"), kxw::IntArg(kw::kCgOrder, 1)});
  for (int i = 0; i < 6; ++i) {
    const Sprite& sp = kSprites[i];
    s.Cmd(cmd::kCgSet, {Path("s" + std::to_string(i)), kxw::StrArg(kw::kCgFile, "fc_sprite"),
                        kxw::IntArg(kw::kCgOrder, 2 + i), kxw::IntArg(kw::kCgX, SpriteX(sp, 0)),
                        kxw::IntArg(kw::kCgY, SpriteY(sp, 0)), kxw::IntArg(kw::kCgOpacity, sp.opacity)});
  }
  s.Cmd(cmd::kCgSet, {Path("msg"), kxw::StrArg(kw::kCgFile, "fc_msg"), kxw::IntArg(kw::kCgOrder, 10),
                      kxw::IntArg(kw::kCgY, kMsgY), kxw::IntArg(kw::kCgOpacity, kMsgOpacity)});
  s.Loop(Bytecode().Int(-1));
  s.Assign(Bytecode().VarRef(kFrameVar), Bytecode().Var(kFrameVar).Int(1).Add());
  if (moving) {
    for (int i = 0; i < 6; ++i) {
      const Sprite& sp = kSprites[i];
      const Bytecode step = Bytecode().Var(kFrameVar).Int(64).Mod();
      s.Cmd(cmd::kCgSet, {Path("s" + std::to_string(i)),
                          kxw::Arg(kw::kCgX, Bytecode().Int(sp.x).Then(Bytecode(step).Int(4).Mul()).Add()),
                          kxw::Arg(kw::kCgY, Bytecode().Int(sp.y).Then(Bytecode(step).Int(2).Mul()).Add())});
    }
  }
  s.If(Bytecode().Var(kFrameVar).Int(frames).Ge());
  s.Break();
  s.EndIf();
  s.Cmd(cmd::kWait, {kxw::IntArg(0, 1)});
  s.EndLoop();
  s.End();
  game.scripts.push_back(std::move(s));
  return game;
}

bool WriteScene(const std::string& folder, bool moving, int64_t frames, bool unpaced, int workers) {
  std::vector<kxw::PackEntrySpec> entries;
  for (const kxw::GameFile& f : kxw::GameFiles(SceneGame(moving, frames, unpaced))) {
    kxw::PackEntrySpec e;
    e.name = f.first;
    e.data = f.second;
    entries.push_back(std::move(e));
  }
  const std::pair<const char*, std::vector<uint8_t>> pictures[] = {
      {"fc_bg.png", Png(kW, kH, false, BackgroundAt)},
      {"fc_sprite.png", Png(kSprite, kSprite, true, SpriteAt)},
      {"fc_msg.png", Png(kW, kMsgH, false, MessageAt)}};
  for (const auto& [name, png] : pictures) {
    kxw::PackEntrySpec e;
    e.name = name;
    e.data = png;
    e.file_type = 2;  // PNG
    entries.push_back(std::move(e));
  }
  // Words 2 and 3 allow SSE and SSE2 (the SIMD kernels); word 4: 0 allows one pixel worker, 1 as many
  // as the processors allow (two at most); word 8 = 2 draws on the CPU.
  const std::vector<std::pair<int, uint32_t>> words = {{2, 1u}, {3, 1u}, {4, workers > 1 ? 1u : 0u}, {8, 2u}};
  return kxw::WritePackFile(folder + "/scene.kxp", kxw::BuildPack(entries)) &&
         kxw::WriteUserSettings(folder, kxw::UserSettingsWords(words));
}

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }
double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return Seconds(now);
}

// The kestrix program on the game in `folder`, its output thrown away but for the errors.
class EngineProcess {
 public:
  explicit EngineProcess(const std::string& folder) : err_(folder + "/stderr.txt") {
    std::vector<std::string> env_store;
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "KESTRIX_GAME_DIR=", 17) != 0) env_store.emplace_back(*e);
    }
    env_store.push_back("KESTRIX_GAME_DIR=" + folder);
    std::vector<char*> envp;
    for (std::string& s : env_store) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string program = KX_KESTRIX_BIN;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    start_s_ = MonotonicSeconds();
    if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  bool Started() const { return pid_ > 0; }
  double StartSeconds() const { return start_s_; }
  pid_t Pid() const { return pid_; }
  // Waits for the end: true when the engine ended well; its CPU time in total and the wall time from
  // the start to the end.
  bool Wait(double* cpu_ms, double* wall_ms) {
    int status = 0;
    rusage usage{};
    const bool ended = pid_ > 0 && wait4(pid_, &status, 0, &usage) == pid_;
    *wall_ms = (MonotonicSeconds() - start_s_) * 1e3;
    *cpu_ms =
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    pid_ = -1;
    if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::fprintf(stderr, "kestrix failed (status %d), see %s\n", status, err_.c_str());
    return false;
  }

 private:
  std::string err_;
  pid_t pid_ = -1;
  double start_s_ = 0;
};

// The CPU time (user + system, every thread) that a paced engine spends in a window of its run, from
// `from_s` to `to_s` seconds after it started (past the start-up, before the end), and the frames the
// pacing ran in that time (60 per second).
struct PacedRun {
  double cpu_ms = -1, frames = 0;
};

PacedRun RunPaced(const std::string& folder, double from_s, double to_s) {
  EngineProcess engine(folder);
  PacedRun r;
  if (!engine.Started()) return r;
  clockid_t cpu_clock{};
  const bool have_clock = clock_getcpuclockid(engine.Pid(), &cpu_clock) == 0;
  // CPU time and wall time at `at_s` seconds after the start.
  auto sample = [&](double at_s, double* cpu_ms, double* wall_s) {
    const double wait = at_s - (MonotonicSeconds() - engine.StartSeconds());
    if (wait > 0) usleep(static_cast<useconds_t>(wait * 1e6));
    timespec cpu{};
    if (!have_clock || clock_gettime(cpu_clock, &cpu) != 0) return false;
    *cpu_ms = Seconds(cpu) * 1e3;
    *wall_s = MonotonicSeconds();
    return true;
  };
  double cpu0 = 0, cpu1 = 0, wall0 = 0, wall1 = 0;
  const bool sampled = sample(from_s, &cpu0, &wall0) && sample(to_s, &cpu1, &wall1);
  double total_cpu = 0, total_wall = 0;
  if (engine.Wait(&total_cpu, &total_wall) && sampled) {
    r.cpu_ms = cpu1 - cpu0;
    r.frames = (wall1 - wall0) * 60.0;
  }
  return r;
}

// A whole run of an unpaced game: its CPU and wall time.
struct WholeRun {
  double cpu_ms = -1, wall_ms = -1;
};

WholeRun RunWhole(const std::string& folder) {
  EngineProcess engine(folder);
  WholeRun r;
  double cpu = 0, wall = 0;
  if (engine.Started() && engine.Wait(&cpu, &wall)) r = {cpu, wall};
  return r;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// ---- pixman: the same layers over the same dirty rectangles ---------------------------------------

struct Rect {
  int32_t l, t, r, b;  // inclusive
};

// The sprites' places at frames f - 1 and f, clipped to the window: what the frame recomposes.
Rect DirtyRect(int64_t f) {
  Rect d{kW, kH, -1, -1};
  for (const Sprite& s : kSprites) {
    for (int64_t g : {f - 1, f}) {
      d.l = std::min(d.l, SpriteX(s, g));
      d.t = std::min(d.t, SpriteY(s, g));
      d.r = std::max(d.r, SpriteX(s, g) + kSprite - 1);
      d.b = std::max(d.b, SpriteY(s, g) + kSprite - 1);
    }
  }
  return {std::max(d.l, 0), std::max(d.t, 0), std::min(d.r, kW - 1), std::min(d.b, kH - 1)};
}

uint32_t Premultiplied(uint32_t p) {
  const uint32_t a = p >> 24;
  auto pm = [&](int shift) { return (((p >> shift) & 255) * a / 255) << shift; };
  return a << 24 | pm(16) | pm(8) | pm(0);
}

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The places that changed at frame f: each sprite's places at frames f - 1 and f, within the window.
void ChangedRegion(int64_t f, pixman_region32_t* region) {
  pixman_region32_clear(region);
  for (const Sprite& s : kSprites) {
    const int32_t l = std::min(SpriteX(s, f - 1), SpriteX(s, f)), t = std::min(SpriteY(s, f - 1), SpriteY(s, f));
    const int32_t r = std::max(SpriteX(s, f - 1), SpriteX(s, f)) + kSprite;
    const int32_t b = std::max(SpriteY(s, f - 1), SpriteY(s, f)) + kSprite;
    pixman_region32_union_rect(region, region, l, t, static_cast<uint32_t>(r - l), static_cast<uint32_t>(b - t));
  }
  pixman_region32_intersect_rect(region, region, 0, 0, kW, kH);
}

// CPU time per frame of pixman composing frames 1..frames of the moving game: over the dirty
// rectangle, or (`places`) only over the changed places, the rectangle's region clipping each layer.
double PixmanFrameMs(int64_t frames, bool places) {
  std::vector<uint32_t> bg(size_t{kW} * kH), msg(size_t{kW} * kMsgH), sprite(size_t{kSprite} * kSprite);
  std::vector<uint32_t> frame(size_t{kW} * kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) bg[size_t(y) * kW + x] = BackgroundAt(x, y);
  for (int32_t y = 0; y < kMsgH; ++y)
    for (int32_t x = 0; x < kW; ++x) msg[size_t(y) * kW + x] = MessageAt(x, y);
  for (int32_t y = 0; y < kSprite; ++y)
    for (int32_t x = 0; x < kSprite; ++x) sprite[size_t(y) * kSprite + x] = Premultiplied(SpriteAt(x, y));
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, frame.data(), kW * 4);
  pixman_image_t* bgi = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, bg.data(), kW * 4);
  pixman_image_t* msgi = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kMsgH, msg.data(), kW * 4);
  pixman_image_t* spi = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, sprite.data(), kSprite * 4);
  const pixman_color_t half{0, 0, 0, 0x8000}, msg_alpha{0, 0, 0, static_cast<uint16_t>(kMsgOpacity * 65535 / 256)};
  pixman_image_t* half_mask = pixman_image_create_solid_fill(&half);
  pixman_image_t* msg_mask = pixman_image_create_solid_fill(&msg_alpha);
  auto layer = [&](pixman_image_t* src, pixman_image_t* mask, int32_t x, int32_t y, int32_t w, int32_t h,
                   const Rect& d) {
    const int32_t x0 = std::max(x, d.l), y0 = std::max(y, d.t);
    const int32_t x1 = std::min(x + w - 1, d.r), y1 = std::min(y + h - 1, d.b);
    if (x0 > x1 || y0 > y1) return;
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, x0 - x, y0 - y, 0, 0, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  };
  pixman_region32_t region;
  pixman_region32_init(&region);
  const double start = ThreadCpuMs();
  for (int64_t f = 1; f <= frames; ++f) {
    const Rect d = DirtyRect(f);
    if (places) {
      ChangedRegion(f, &region);
      pixman_image_set_clip_region32(dst, &region);
    }
    layer(bgi, nullptr, 0, 0, kW, kH, d);
    for (const Sprite& s : kSprites) {
      layer(spi, s.opacity < 256 ? half_mask : nullptr, SpriteX(s, f), SpriteY(s, f), kSprite, kSprite, d);
    }
    layer(msgi, msg_mask, 0, kMsgY, kW, kMsgH, d);
  }
  const double per_frame = (ThreadCpuMs() - start) / static_cast<double>(frames);
  pixman_region32_fini(&region);
  for (pixman_image_t* i : {dst, bgi, msgi, spi, half_mask, msg_mask}) pixman_image_unref(i);
  return per_frame;
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t frames = argc > 1 ? std::max<int64_t>(300, std::atoll(argv[1])) : 600;
  const int64_t short_frames = frames / 4;
  // The still game at 60 frames per second, measured from 3 s after the start (the start-up is over)
  // to 1 s before its last frame.
  constexpr int64_t kPacedFrames = 360;
  const double from_s = 3.0, to_s = static_cast<double>(kPacedFrames) / 60.0 - 1.0;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // A folder as the second argument keeps the games there (to profile the engine on them).
  char pattern[] = "/tmp/kx_frame_cpu_XXXXXX";
  const bool keep = argc > 2;
  if (!keep && !mkdtemp(pattern)) return 1;
  const std::string root = keep ? argv[2] : pattern;
  std::filesystem::create_directories(root);
  // Offscreen windows (unless another platform was asked for) on a screen that holds the window at
  // its natural size, so that the picture is shown 1:1 as on a desktop.
  const char* platform = getenv("QT_QPA_PLATFORM");
  if (!platform || std::strcmp(platform, "offscreen") == 0) {
    const std::string config = root + "/screen.json";
    if (FILE* f = std::fopen(config.c_str(), "w")) {
      std::fputs(
          "{\"screens\": [{\"name\": \"bench\", \"x\": 0, \"y\": 0, \"width\": 1920, \"height\": 1080, "
          "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n",
          f);
      std::fclose(f);
    }
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  }
  auto folder_of = [&](const char* game, int workers) {
    const std::string folder = root + "/" + game + std::to_string(workers);
    std::filesystem::create_directories(folder);
    return folder;
  };
  // One frame of an unpaced game: the long run less the short one. A still frame costs little, so
  // that its runs are longer, for the difference to stand out of the start-up's noise.
  struct PerFrame {
    bool ok = false;
    double cpu_ms = 0, wall_ms = 0;
  };
  const int64_t counts[2][2] = {{short_frames * 8, frames * 8}, {short_frames, frames}};  // [moving][long]
  auto game_folder = [&](bool moving, bool long_run, int workers) {
    return folder_of(moving ? (long_run ? "moving" : "moving-short") : (long_run ? "still" : "still-short"), workers);
  };
  for (int workers : {1, 2}) {
    for (bool moving : {false, true}) {
      for (int i = 0; i < 2; ++i) {
        if (!WriteScene(game_folder(moving, i, workers), moving, counts[moving][i], true, workers)) return 1;
      }
    }
  }
  auto per_frame = [&](bool moving, int workers) {
    WholeRun runs[2];
    for (int i = 0; i < 2; ++i) {
      runs[i] = RunWhole(game_folder(moving, i, workers));
      if (runs[i].cpu_ms < 0) return PerFrame{};
    }
    const double n = static_cast<double>(counts[moving][1] - counts[moving][0]);
    return PerFrame{true, (runs[1].cpu_ms - runs[0].cpu_ms) / n, (runs[1].wall_ms - runs[0].wall_ms) / n};
  };
  std::printf(
      "kestrix %s; frames back to back: games of %lld and %lld frames (still: 8 times as many), the\n"
      "difference per frame; the median of %d rounds, each measuring pixman and every game once, so that\n"
      "a slower spell of the machine weighs on all alike;\n"
      "QT_QPA_PLATFORM=%s\n",
      KX_KESTRIX_BIN, static_cast<long long>(short_frames), static_cast<long long>(frames), kRounds,
      getenv("QT_QPA_PLATFORM"));
  // Per round: pixman on the rectangles and on the places, then [workers][moving] per frame.
  std::vector<double> pixman_rounds, places_rounds;
  std::vector<double> cpu_rounds[3][2], wall_rounds[3][2];
  for (int round = 0; round < kRounds; ++round) {
    pixman_rounds.push_back(PixmanFrameMs(frames, false));
    places_rounds.push_back(PixmanFrameMs(frames, true));
    for (int workers : {1, 2}) {
      for (bool moving : {false, true}) {
        const PerFrame f = per_frame(moving, workers);
        if (!f.ok) {
          std::printf("%d worker(s): a run failed\n", workers);
          return 1;
        }
        cpu_rounds[workers][moving].push_back(f.cpu_ms);
        wall_rounds[workers][moving].push_back(f.wall_ms);
      }
    }
  }
  const double pixman_ms = Median(pixman_rounds), pixman_places_ms = Median(places_rounds);
  std::printf("pixman, one thread, the same dirty rectangles: %.3f ms CPU per frame\n", pixman_ms);
  std::printf("pixman, one thread, only the changed places in them: %.3f ms CPU per frame\n\n", pixman_places_ms);
  std::printf("%-8s %-8s %13s %14s\n", "workers", "game", "CPU ms/frame", "wall ms/frame");
  PerFrame changed[3];
  for (int workers : {1, 2}) {
    for (bool moving : {false, true}) {
      std::printf("%-8d %-8s %13.3f %14.3f\n", workers, moving ? "moving" : "still",
                  Median(cpu_rounds[workers][moving]), Median(wall_rounds[workers][moving]));
    }
    // Each round's changed frame, so that both games of it stood in the same spell.
    std::vector<double> cpu, wall;
    for (int round = 0; round < kRounds; ++round) {
      cpu.push_back(cpu_rounds[workers][1][round] - cpu_rounds[workers][0][round]);
      wall.push_back(wall_rounds[workers][1][round] - wall_rounds[workers][0][round]);
    }
    changed[workers] = {true, Median(cpu), Median(wall)};
  }
  std::printf("\nchanged frame (a moving frame less a still one: its script, composition and presentation)\n");
  std::printf("%-8s %10s %9s %9s %10s %9s %9s\n", "workers", "CPU ms", "x pixman", "x places", "wall ms", "x pixman",
              "x places");
  for (int workers : {1, 2}) {
    const PerFrame& c = changed[workers];
    if (!c.ok) continue;
    std::printf("%-8d %10.3f %9.3f %9.3f %10.3f %9.3f %9.3f\n", workers, c.cpu_ms, c.cpu_ms / pixman_ms,
                c.cpu_ms / pixman_places_ms, c.wall_ms, c.wall_ms / pixman_ms, c.wall_ms / pixman_places_ms);
  }
  std::printf("(x pixman: against the dirty rectangles; x places: against the changed places alone)\n");
  std::printf("\nthe still game at 60 frames per second, measured from %.0f s to %.0f s\n", from_s, to_s);
  for (int workers : {1, 2}) {
    const std::string folder = folder_of("still-paced", workers);
    if (!WriteScene(folder, false, kPacedFrames, false, workers)) continue;
    const PacedRun still = RunPaced(folder, from_s, to_s);
    if (still.cpu_ms < 0) {
      std::printf("%d worker(s): the run failed\n", workers);
      continue;
    }
    const double ms = still.cpu_ms / still.frames;
    std::printf("%d worker(s): %.3f ms CPU per frame, %.2f%% of a core\n", workers, ms, ms * 60.0 / 10.0);
  }
  if (!keep) std::filesystem::remove_all(root);
  return 0;
}
