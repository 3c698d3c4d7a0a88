// Starting and stopping the window system, and its message pump behind event_pump.h.
//
// GuiStart makes the calling thread the GUI thread and installs the windowed backends: the game
// windows (window_host.h), their pictures (present.h), the monitors (display.h), the desktop's default
// applications (default_app.h), the MIME database (document_type.h), the event pump (event_pump.h: pumping also serves the GUI call queue;
// the main window's activity, the cursor and the desktop size come from the window system) and the
// notice backend (notice.h: real boxes and the error dialog on a display; stderr lines when headless).
// Without a display (no DISPLAY or WAYLAND_DISPLAY) and no platform chosen through QT_QPA_PLATFORM,
// the headless `offscreen` platform is used.
#pragma once

struct ClipboardBackend;
struct DefaultAppBackend;
struct DisplayBackend;
struct DocumentTypeBackend;
struct EventPumpBackend;
struct GpuSurfaceBackend;
struct NoticeBackend;
struct PresentBackend;
struct ScreenSaverHoldBackend;
struct ScreenSaverPreviewBackend;
struct MenuBarWindowBackend;
struct WindowHostBackend;

// true when the window system runs (also after an earlier call). `program` names the process for the
// window system (argument 0); the engine's own arguments are not handed to it.
bool GuiStart(const char* program);
// Closes every game window, closes the GUI call queue, restores the default backends and ends the
// window system. On the GUI thread, after the main loop.
void GuiStop();
bool GuiRunning();
// true when there is no display (the offscreen platform): boxes are answered with their default button
// and written to stderr, and shown windows count as active.
bool GuiHeadless();

// One pass of the pump: the window system's waiting events, then the GUI call queue. false once the
// window system has been asked to quit.
bool GuiPumpOnce();

// The backends that GuiStart installs, for code that installs its own around them.
const EventPumpBackend* GuiEventPumpBackend();
const NoticeBackend* GuiNoticeBackend();
const WindowHostBackend* GuiWindowHostBackend();
const PresentBackend* GuiPresentBackend();
const GpuSurfaceBackend* GuiGpuSurfaceBackend();
const DisplayBackend* GuiDisplayBackend();
const DefaultAppBackend* GuiDefaultAppBackend();
const DocumentTypeBackend* GuiDocumentTypeBackend();
const ScreenSaverPreviewBackend* GuiScreenSaverPreviewBackend();
const ScreenSaverHoldBackend* GuiScreenSaverHoldBackend();
const ClipboardBackend* GuiClipboardBackend();
const MenuBarWindowBackend* GuiMenuBarWindowBackend();
