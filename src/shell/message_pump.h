// The GUI thread's message queue as far as the engine posts to it itself: close requests for the
// game windows, the quit message, come-forward requests from later starts and termination signals.
// The platform's event source is pumped first; without a window system it has nothing to deliver.
#pragma once
#include <atomic>
#include <cstdint>

struct InstanceLock;

// Asks window `index` to close (any thread); handled on the GUI thread by the next pump.
void PostWindowClose(int32_t index);
// Asks for the end of the run (any thread): the next pump closes the main window in the quit close
// mode, or ends the loop at once when the main window has already gone.
void PostQuitRequest();
// Ends the main loop once read; `code` becomes the process's exit code.
void PostQuit(int32_t code);
// Dispatches the waiting messages. false once the quit message has been read (and from then on).
bool PumpMessages();
// The exit code of the quit message that was read (0 before).
int32_t QuitMessageCode();

// The lock whose come-forward requests the pump serves (null: none).
void WatchComeForwardRequests(InstanceLock* lock);
// Counts the come-forward requests served so far.
extern std::atomic<uint32_t> ComeForwardCount;

// Empties the queue (tests).
void ResetMessagePump();
