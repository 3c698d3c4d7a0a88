/*
 * Turns script commands on sounds into work for the sound thread. Each handler decodes its
 * arguments, resolves the path against SoundCurrentDir and looks the node up in the sound tree.
 * The sound command then loads and posts requests in a fixed order, the delete command stops and
 * frees, and the query copies values out. Channel fields shared with the sound thread are touched
 * under SoundCriticalSection, except the atomic state byte, and no function here that takes the
 * lock may be called with it held.
 */
#include "sound/sound_commands.h"

#include <cstring>

#include "image/media_locator.h"
#include "script/errors/error_report.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "sound/sound_channel.h"
#include "sound/sound_lock.h"
#include "sound/sound_params.h"
#include "sound/sound_ring.h"
#include "sound/sound_state.h"

namespace {

enum SoundKeyword : uint8_t {
  kPath = 0,
  kAudible = 1,
  kFile = 2,
  kPlay = 3,
  kPause = 4,
  kFadeTime = 5,
  kStart = 6,
  kLoopStart = 7,
  kLoopEnd = 8,
  kLoopCount = 9,
  kVolume = 10,
  kPan = 11,
  kSpeed = 12,
};

// Sound information: the path, the queries 1..21 and the result variable.
enum InfoKeyword : uint8_t {
  kInfoLoaded = 1,
  kInfoAudible = 2,
  kInfoPlaying = 3,
  kInfoPaused = 4,
  kInfoVolume = 5,
  kInfoPan = 6,
  kInfoSpeed = 7,
  kInfoFileName = 8,
  kInfoSourceType = 9,
  kInfoPlayPosition = 15,
  kInfoResult = 22,
};

// Every integer is passed on as the low 32 bits of the argument.
int32_t Low32(uint32_t keyword) { return static_cast<int32_t>(static_cast<uint32_t>(ArgIntValue(keyword))); }

void Post(ObjectTreeNode* node, uint8_t type, uint32_t keyword) {
  PostSoundRequest(node, type, Low32(keyword), nullptr);
}

// The stop that precedes a reload or a removal; when the ring cannot take it the channel is stopped
// here, under the lock, so that nobody waits for a stop that was never queued.
void StopAndWait(ObjectTreeNode* node) {
  if (PostSoundRequest(node, kSoundReqStop, 0, nullptr) >= 0) {
    WaitSoundChannelIdle(node);
    return;
  }
  std::lock_guard<std::mutex> g(SoundCriticalSection);
  SoundChannel* c = SoundChannelOf(node);
  // An empty name makes a later play of the idle channel do nothing until a file is loaded again.
  c->file_name[0] = '\0';
  SoundMute(node);
  SoundChannelRelease(c);
  // Idle is stored last, with release order, so that a thread that sees it also sees the cleared
  // fields.
  c->state.store(kSoundIdle, std::memory_order_release);
}

ObjectTreeNode* CreateSoundNode(const char* path, bool folder) {
  // The parent is looked up first, outside the lock, since a missing folder is reported.
  if (!ResolveParentNode(path, &SoundTreeRoot)) return nullptr;
  std::lock_guard<std::mutex> g(SoundCriticalSection);
  ObjectTreeNode* node = CreateTreeNode(&SoundTreeRoot, path, folder ? 1 : 0, 1);
  if (!node) return nullptr;
  if (!CreateSoundChannel(node)) {
    // A node without a channel must not stay linked, so it is taken out again before the lock is
    // released.
    UnlinkTreeNode(node);
    FreeTreeNode(node);
    return nullptr;
  }
  return node;
}

// A channel still in use is stopped first, because its image and buffers are about to be replaced.
// Any result but 0 ends CmdSound before its other arguments are looked at, and only a negative one
// makes the command fail.
int32_t LoadFile(ObjectTreeNode* node) {
  SoundChannel* c = SoundChannelOf(node);
  if (c->state.load(std::memory_order_acquire) != kSoundIdle) StopAndWait(node);
  FileSource source = {};
  char found[kMediaNameSize];
  const int located = LocateMediaFile(&source, found, ArgStrValue(kFile), kMediaSound);
  if (located < 0) return -1;
  if (located == 1) return 1;
  int8_t type;
  if (source.file_type == 5) {
    type = kSoundSourceWav;
  } else if (source.file_type == 6) {
    type = kSoundSourceOgg;
  } else {
    return RaiseScriptErrorF(100030, 1, CommandName(kSlotSound), found);
  }
  {
    std::lock_guard<std::mutex> g(SoundCriticalSection);
    c->source_type = type;
  }
  WaitSoundRequest(PostSoundRequest(node, kSoundReqLoad, 0, found));
  return 0;
}

// Writes the zero value of the variable's own type; an unknown variable id counts as having no
// type and raises 101140.
void StoreDefault(const ArgVarRefRecord& ref) {
  const VarRecord* var = GetVarRecord(ref.var_id);
  const uint8_t type = var ? static_cast<uint8_t>(var->type) : static_cast<uint8_t>(kVarTypeNone);
  if (type == kVarTypeInt) {
    SetArrayElementInt(ref.var_id, ref.element, 0);
  } else if (type == kVarTypeFloat) {
    SetArrayElementFloat(ref.var_id, ref.element, 0.0);
  } else if (type == kVarTypeString) {
    StoreStringElement(ref.var_id, ref.element, "");
  } else {
    RaiseScriptError(101140, 1);
  }
}

// One value of a channel, read under the lock. false for the play position of a channel without a
// format (the variable then gets its type's default).
bool InfoValue(const ObjectTreeNode* node, uint8_t query, int64_t* out) {
  std::lock_guard<std::mutex> g(SoundCriticalSection);
  const SoundChannel* c = SoundChannelOf(node);
  const int8_t state = c->state.load(std::memory_order_relaxed);
  switch (query) {
    case kInfoLoaded: *out = c->source_type != kSoundSourceNone ? 1 : 0; break;
    case kInfoAudible: *out = c->audible; break;
    // Fading in, playing and fading out all count as playing, and a pause does not change the
    // state, so a paused sound still answers 1.
    case kInfoPlaying: *out = state >= kSoundFading ? 1 : 0; break;
    case kInfoPaused: *out = c->paused; break;
    case kInfoVolume: *out = c->volume; break;
    case kInfoPan: *out = c->pan; break;
    case kInfoSpeed: *out = c->speed; break;
    case kInfoSourceType: *out = c->source_type; break;
    case 10: *out = c->start_ms; break;
    case 11: *out = c->loop_start_ms; break;
    case 12: *out = c->loop_end_ms; break;
    case 13: *out = c->tracker_loop_count; break;
    case 14: *out = c->passes_done; break;
    case kInfoPlayPosition:
      // The rate is the divisor below. At 176400 bytes per second, 352800 bytes played give 2000
      // ms.
      if (c->bytes_per_second == 0) return false;
      *out = c->bytes_played * 1000 / static_cast<int64_t>(c->bytes_per_second);
      break;
    case 16: *out = c->length_ms; break;
    case 17: *out = c->format.channels; break;
    case 18: *out = c->format.bits_per_sample; break;
    case 19: *out = c->format.samples_per_sec; break;
    default: *out = static_cast<int64_t>(c->bytes_per_second); break;
  }
  return true;
}

void StoreInfo(const ObjectTreeNode* node, uint8_t query, const ArgVarRefRecord& ref) {
  if (query == kInfoFileName) {
    char name[kSoundFileNameSize];
    {
      // The name is copied under the lock and stored after it is released, so the sound thread is
      // not held up while the variable is written.
      std::lock_guard<std::mutex> g(SoundCriticalSection);
      std::memcpy(name, SoundChannelOf(node)->file_name, sizeof(name));
    }
    name[sizeof(name) - 1] = '\0';
    StoreStringElement(ref.var_id, ref.element, name);
    return;
  }
  int64_t value = 0;
  if (InfoValue(node, query, &value)) {
    SetArrayElementInt(ref.var_id, ref.element, value);
  } else {
    StoreDefault(ref);
  }
}

// Empties the folder depth first, since its children could not be reached once it is freed; the
// next sibling is read before the release frees the child.
void DeleteSoundChildren(ObjectTreeNode* folder) {
  ObjectTreeNode* child = folder->first_child;
  while (child) {
    ObjectTreeNode* next = child->next_sibling;
    if (child->is_folder) DeleteSoundChildren(child);
    ReleaseSoundNode(child);
    child = next;
  }
}

}  // namespace

void ReleaseSoundNode(ObjectTreeNode* node) {
  // This comes before the lock is taken: the fallback locks the same mutex, and the sound thread
  // needs it to carry out the stop.
  StopAndWait(node);
  std::lock_guard<std::mutex> g(SoundCriticalSection);
  // Queued requests hold pointers to the node, so they have to go before it is freed.
  ForgetSoundRequestsFor(node);
  UnlinkTreeNode(node);
  if (SoundChannel* c = SoundChannelOf(node)) {
    SoundChannelRelease(c);
    FreeSoundChannel(c);
  }
  node->payload = nullptr;
  FreeTreeNode(node);
}

void DeleteSoundFolder(ObjectTreeNode* folder) {
  DeleteSoundChildren(folder);
  ReleaseSoundNode(folder);
}

// The order matters: the file goes first because start, loop, pan and speed requests are ignored
// on an idle channel, play follows the settings so that it starts with them, and pause comes last
// so that one command can start a sound and pause it.
int32_t CmdSound() {
  if (DecodeCommandArgs(kSlotSound) != 0) return -1;
  if (!SoundEnabled) return 0;
  char path[kTreePathSize];
  const int8_t resolved = ResolveTreePath(path, ArgGiven(kPath) ? ArgStrValue(kPath) : "", SoundCurrentDir, 0);
  if (resolved < 0) return -1;
  const bool folder = resolved == 1;
  // Only this thread links and unlinks sound nodes, so it looks them up without the lock (a missing
  // folder is reported, and no box may be shown under the lock).
  ObjectTreeNode* node = FindTreeNode(&SoundTreeRoot, path, folder ? 1 : 0);
  if (!node) {
    // Only a file brings a missing sound into being; other parameters for it are ignored and the
    // command succeeds. A folder is created just by naming it.
    if (!folder && !ArgGiven(kFile)) return 0;
    if (folder && ArgGiven(kFile)) return RaiseScriptErrorF(101292, 1, CommandName(kSlotSound));
    node = CreateSoundNode(path, folder);
    if (!node) return -1;
  }
  SoundChannel* c = SoundChannelOf(node);
  if (!c) return 0;
  if (ArgGiven(kFile)) {
    const int32_t loaded = LoadFile(node);
    if (loaded != 0) return loaded < 0 ? -1 : 0;
  }
  if (ArgGiven(kAudible)) {
    bool full;
    {
      std::lock_guard<std::mutex> g(SoundCriticalSection);
      c->audible = static_cast<int8_t>(Low32(kAudible));
      // A volume request with the present volume makes the sound thread work out the level again
      // with the new flag, for a folder on the sounds below it. A full ring is reported once the
      // lock is released.
      full = PostSoundRequestLocked(node, kSoundReqSetVolume, c->volume, nullptr) < 0;
    }
    if (full) ReportSoundRingFull();
  }
  if (ArgGiven(kStart)) Post(node, kSoundReqSetStart, kStart);
  if (ArgGiven(kLoopStart)) Post(node, kSoundReqSetLoopStart, kLoopStart);
  if (ArgGiven(kLoopEnd)) Post(node, kSoundReqSetLoopEnd, kLoopEnd);
  if (ArgGiven(kLoopCount)) {
    {
      std::lock_guard<std::mutex> g(SoundCriticalSection);
      // The count is kept twice: here for the position step, which ends the sound, and through the
      // request as decoder_loop_count.
      c->tracker_loop_count = Low32(kLoopCount);
    }
    Post(node, kSoundReqSetLoopCount, kLoopCount);
  }
  if (ArgGiven(kPan)) Post(node, kSoundReqSetPan, kPan);
  if (ArgGiven(kSpeed)) Post(node, kSoundReqSetSpeed, kSpeed);
  // With play, the volume is only the target the fade moves toward; alone, it takes effect at
  // once.
  if (ArgGiven(kVolume)) Post(node, ArgGiven(kPlay) ? kSoundReqSetFadeTarget : kSoundReqSetVolume, kVolume);
  const int32_t fade_time = ArgGiven(kFadeTime) ? Low32(kFadeTime) : 0;
  if (ArgGiven(kPlay)) {
    if (Low32(kPlay) == 1) {
      WaitSoundRequest(PostSoundRequest(node, kSoundReqPlay, fade_time, nullptr));
    } else {
      PostSoundRequest(node, kSoundReqFadeOut, fade_time, nullptr);
    }
  }
  if (ArgGiven(kPause)) WaitSoundRequest(PostSoundRequest(node, kSoundReqPause, Low32(kPause) == 1 ? 1 : 0, nullptr));
  return 0;
}

int32_t CmdSoundDelete() {
  if (DecodeCommandArgs(kSlotSoundDelete) != 0) return -1;
  char path[kTreePathSize];
  const int8_t resolved = ResolveTreePath(path, ArgGiven(kPath) ? ArgStrValue(kPath) : "", SoundCurrentDir, 0);
  if (resolved < 0) return -1;
  ObjectTreeNode* node = FindTreeNode(&SoundTreeRoot, path, resolved == 1 ? 1 : 0);
  if (!node) return 0;
  if (node->is_folder) {
    DeleteSoundFolder(node);
  } else {
    ReleaseSoundNode(node);
  }
  return 0;
}

int32_t CmdSoundGetInfo() {
  if (DecodeCommandArgs(kSlotSoundGetInfo) != 0) return -1;
  char path[kTreePathSize];
  const int8_t resolved = ResolveTreePath(path, ArgGiven(kPath) ? ArgStrValue(kPath) : "", SoundCurrentDir, 0);
  if (resolved < 0) return -1;
  const ObjectTreeNode* node = FindTreeNode(&SoundTreeRoot, path, resolved == 1 ? 1 : 0);
  // Without a result variable there is nowhere to answer.
  if (!ArgGiven(kInfoResult)) return 0;
  const ArgVarRefRecord ref = ArgVarRef(kInfoResult);
  if (!SoundChannelOf(node)) {
    StoreDefault(ref);
    return 0;
  }
  // The first query given among 1..7 answers alone. The later ones store one after another in list
  // order, so with 9 and 8 both given the file name is stored last.
  for (uint8_t q = kInfoLoaded; q <= kInfoSpeed; ++q) {
    if (ArgGiven(q)) {
      StoreInfo(node, q, ref);
      return 0;
    }
  }
  constexpr uint8_t kLaterQueries[] = {9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  for (uint8_t q : kLaterQueries) {
    if (ArgGiven(q)) StoreInfo(node, q, ref);
  }
  return 0;
}

void RegisterSoundCommands() {
  RegisterCommandHandler(kSlotSound, CmdSound);
  RegisterCommandHandler(kSlotSoundDelete, CmdSoundDelete);
  RegisterCommandHandler(kSlotSoundGetInfo, CmdSoundGetInfo);
}
