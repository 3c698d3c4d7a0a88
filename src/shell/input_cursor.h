// The mouse cursor over the game windows: hidden after a while of keyboard-only play, shown again by
// mouse activity, and the one way to show it before a modal box.
#pragma once
#include <atomic>
#include <cstdint>

constexpr uint32_t kCursorHideDelayMs = 2500;

// The cursor command's switch: the cursor hides itself after keyboard play (default 1).
extern uint8_t CursorAutoHide;
// How long keyboard play lasts before the cursor hides itself (the cursor command sets it).
extern uint32_t CursorAutoHideDelay;
// The cursor command's mode: 0 hidden, 1 shown with auto-hide, 2 always shown (kept for the record).
extern uint8_t CursorMode;
// 1 while the engine regards the cursor as shown (default 1).
extern std::atomic<uint8_t> CursorShown;
// 0 none, 1 show, 2 hide; carried out by ApplyCursorRequest.
extern std::atomic<uint8_t> CursorRequest;

// When the cursor is hidden: disarms the auto-hide and asks for the cursor to be shown.
void RequestCursorShow();
// Carries out the pending request on the window system and clears it.
void ApplyCursorRequest();
// The auto-hide step of the input update; `now` is the frame time.
void UpdateCursorAutoHide(uint32_t now);

// Defaults of a fresh run (tests).
void ResetCursorState();
