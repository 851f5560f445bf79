// The GTK side of the web module: started with the first page (it needs an
// X display), it runs GLib's main context inside the UI thread's message
// loop and closes every open page when it stops. UI thread only.
#pragma once

namespace platform::web {

class OffscreenPage;

// Starts GTK once per process and the engine's pumping; false (with a log
// line) when there is no display. True at once while running.
bool StartEngine();
// Closes every open page and stops the pumping. GTK itself stays
// initialised, so StartEngine may run again.
void StopEngine();
bool EngineRunning();

// Pages register while open so that StopEngine can close them.
void RegisterPage(OffscreenPage* page);
void UnregisterPage(OffscreenPage* page);

// Runs what GLib has ready, without waiting.
void RunPendingEngineWork();

// A line to the debugging output, prefixed with the module's name.
void LogWebLine(const char* text);

}  // namespace platform::web
