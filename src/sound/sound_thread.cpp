/*
 * Keeps sound going on one thread: a poll loop sleeps, then runs a cycle over the whole sound tree
 * while it holds SoundCriticalSection. Work arrives through the request ring, and the handler
 * table is filled before the first cycle. StopFlag is the way out: a failing cycle raises it too,
 * and once a cycle has seen it the loop ends and the channels are released. Negative results turn
 * into message text through a table lookup.
 */
#include "sound/sound_thread.h"

#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/gui_call_queue.h"
#include "platform/notice.h"
#include "platform/text_sjis.h"
#include "script/errors/error_report.h"
#include "script/vm/pause.h"
#include "script/vm/stop_flag.h"
#include "sound/sound_lock.h"
#include "sound/sound_params.h"
#include "sound/sound_ring.h"
#include "sound/sound_state.h"
#include "sound/sound_stream.h"

namespace {

struct SoundErrorRow {
  int32_t codes[6];
  const char* text;  // UTF-8; %d takes the positive number
};

// Slots a row leaves out are zero, and the lookup skips them. Keep a number in one row only: the
// search does not stop at a match, so a later row would win.
constexpr SoundErrorRow kSoundErrorRows[] = {
    {{1, 310, 330, 410, 430, 1010}, "エラー番号：%d\n\nサウンドバッファがありませんでした。"},
    {{110, 120, 440}, "エラー番号：%d\n\nサウンド再生エラーです。"},
    {{320, 340, 420}, "エラー番号：%d\n\nサウンド再生位置取得エラーです。"},
    {{1020}, "エラー番号：%d\n\nファイルが開けませんでした。"},
    {{1030}, "エラー番号：%d\n\noggファイルとして正しく認識できませんでした。"},
    {{1040}, "エラー番号：%d\n\nシークできないoggファイルでした。"},
    {{1045}, "複数曲連結OGGには対応していません。"},
    {{1050}, "エラー番号：%d\n\noggファイルの詳細を取得できませんでした。"},
    {{1060, 1080}, "エラー番号：%d\n\nDirectSoundバッファエラーです。"},
    {{1070, 1090}, "エラー番号：%d\n\nDirectSoundバッファが確保できませんでした。"},
    {{1120}, "エラー番号：%d\n\nDirectSoundバッファ作成エラーです。"},
    {{2020, 3020}, "エラー番号：%d\n\noggファイルをシークできませんでした。"},
    {{2010, 3010}, "エラー番号：%d\n\noggファイルを正しく開けませんでした。"},
    {{3030}, "エラー番号：%d\n\nサウンドバッファに書き込みできませんでした。"},
    {{90001, 90002}, "エラー番号：%d\n\noggデコードエラーです。"},
};
constexpr const char* kSoundInternalError =
    "エラー番号：%d\n\nサウンド関係で内部エラーが発生しました。処理を停止します。\n\n"
    "このエラーが発生した場合、宜しければエラー番号と一緒に\nシステム制作者までご報告いただけますと非常に助かります。";

// The focus rule: the whole tree pauses while the engine's pause holds or, unless the scripts run
// while inactive, while the main window is inactive. Failures of the walks are not reported.
void ApplyFocusRule() {
  // SoundsPaused remembers what was last applied, so most branches walk the tree only on a change.
  // The exception is an engine pause without RunWhileInactive, which repeats the walk in each
  // cycle. In that mode resuming needs both a pause state of 0 and an active window; otherwise the
  // window is not looked at.
  ObjectTreeNode* first = SoundTreeRoot.first_child;
  const uint8_t pause_state = InactivePauseState.load(std::memory_order_relaxed);
  if (RunWhileInactive.load(std::memory_order_relaxed) == 0) {
    const bool active = MainWindowActive();
    if (pause_state == 1) {
      SoundsPaused = 1;
      PauseSoundTree(first, 1);
    } else if (!active && SoundsPaused == 0) {
      SoundsPaused = 1;
      PauseSoundTree(first, 1);
    } else if (pause_state == 0 && active && SoundsPaused == 1) {
      SoundsPaused = 0;
      PauseSoundTree(first, 0);
    }
  } else if (pause_state == 1 && SoundsPaused == 0) {
    SoundsPaused = 1;
    PauseSoundTree(first, 1);
  } else if (pause_state == 0 && SoundsPaused == 1) {
    SoundsPaused = 0;
    PauseSoundTree(first, 0);
  }
}

void ShowSoundError(int32_t code) {
  char text[512];
  SoundErrorText(code, text, sizeof(text));
  GetNoticeBackend()->notice("DEBUG Message", text);
}

void ReleaseSoundTree(ObjectTreeNode* first) {
  // Visits a node's siblings in a loop and folders' children by recursion. The channel objects
  // stay attached to their nodes, idle, until FreeSoundTree frees them.
  for (ObjectTreeNode* n = first; n; n = n->next_sibling) {
    if (SoundChannel* c = SoundChannelOf(n)) {
      SoundChannelRelease(c);
      c->state.store(kSoundIdle, std::memory_order_release);
    }
    if (n->is_folder) ReleaseSoundTree(n->first_child);
  }
}

// Request 13 asks for nothing; the engine never posts it.
int32_t SoundReqNop(uint32_t) { return 1; }

}  // namespace

void InstallSoundRequestHandlers() {
  SoundRequestHandlers[kSoundReqLoad] = SoundReqLoad;
  SoundRequestHandlers[kSoundReqPlay] = SoundReqPlay;
  SoundRequestHandlers[kSoundReqPause] = SoundReqPause;
  SoundRequestHandlers[kSoundReqFadeOut] = SoundReqFadeOut;
  SoundRequestHandlers[kSoundReqSetVolume] = SoundReqSetVolume;
  SoundRequestHandlers[kSoundReqSetFadeTarget] = SoundReqSetFadeTarget;
  SoundRequestHandlers[kSoundReqSetLoopCount] = SoundReqSetLoopCount;
  SoundRequestHandlers[kSoundReqSetLoopEnd] = SoundReqSetLoopEnd;
  SoundRequestHandlers[kSoundReqSetStart] = SoundReqSetStart;
  SoundRequestHandlers[kSoundReqSetLoopStart] = SoundReqSetLoopStart;
  SoundRequestHandlers[kSoundReqSetPan] = SoundReqSetPan;
  SoundRequestHandlers[kSoundReqSetSpeed] = SoundReqSetSpeed;
  SoundRequestHandlers[kSoundReqNop] = SoundReqNop;
  SoundRequestHandlers[kSoundReqStop] = SoundReqStop;
}

const char* SoundErrorText(int32_t code, char* out, size_t size) {
  // For example, -1020 becomes 1020 and finds the text of the unreadable file, while -10060 is in
  // no row and keeps the internal error text.
  const int32_t number = -code;
  const char* text = kSoundInternalError;
  for (const SoundErrorRow& row : kSoundErrorRows) {
    for (int32_t c : row.codes) {
      if (c != 0 && c == number) text = row.text;
    }
  }
  // Converted before formatting, because the caller's buffer must hold Shift-JIS.
  const std::string sjis = Utf8ToCp932(text);
  const ErrorArg arg = MakeErrorArg(number);
  FormatErrorText(out, size, sjis.c_str(), &arg, 1);
  return out;
}

uint32_t SoundCycleSleepMs() {
  // Read without the lock: a stale index can only make one sleep longer or shorter.
  return SoundRequestRing.read_index.load(std::memory_order_relaxed) !=
                 SoundRequestRing.write_index.load(std::memory_order_relaxed)
             ? 3
             : 20;
}

int SoundCycle() {
  int32_t error = 0;
  bool stop = false;
  {
    std::lock_guard<std::mutex> g(SoundCriticalSection);
    ApplyFocusRule();
    ObjectTreeNode* first = SoundTreeRoot.first_child;
    // A non-zero result skips the later steps of this cycle, but only a negative one raises the
    // stop flag.
    error = SoundRunRequests();
    if (error == 0) {
      SoundUpdateFades(first);
      error = UpdateSoundPositions(first);
    }
    if (error == 0) error = SoundRefillBuffers(first);
    if (error < 0) StopFlag.store(1);
    // Read after the store above, so a fatal error ends the loop in this same cycle.
    stop = StopFlag.load() != 0;
  }
  // Shown after the lock is left and never waited for: the GUI thread may be waiting for the lock.
  if (error < 0) {
    // A run that sound stopped ends with a failed status.
    FatalErrorCount.fetch_add(1);
    ShowSoundError(error);
  }
  return stop ? 1 : 0;
}

void SoundShutdownChannels() {
  std::lock_guard<std::mutex> g(SoundCriticalSection);
  ReleaseSoundTree(SoundTreeRoot.first_child);
}

void SoundPollLoop() {
  // The sleep comes first and outside the lock, which gives other threads their chance to take it.
  // Even with the flag already raised, one full cycle still runs.
  do { SleepMs(SoundCycleSleepMs()); } while (SoundCycle() == 0);
}

void SoundThreadMain() {
  // Boxes from this thread are posted to the GUI thread, never waited for.
  SetThreadWaitsForGui(false);
  SetThreadState(&SoundThreadState, kThreadRunning);
  InstallSoundRequestHandlers();
  SoundPollLoop();
  // Must come before the ended state is set: whoever waits for that state may then free the tree
  // and its channels.
  SoundShutdownChannels();
  SetThreadState(&SoundThreadState, kThreadEnded);
}
