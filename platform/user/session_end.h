// The desktop's end of the session, as a program on Linux is told of it:
// SIGTERM (a logout's, a shutdown's, a `kill`), SIGHUP (the terminal or
// the desktop session that started the program went away) and SIGINT
// (Ctrl+C in the terminal that started the program: the terminal's user
// ends the session there) reach the program's windows the way the window
// system tells a session's end: WM_QUERYENDSESSION to every top-level
// window of the process, then WM_ENDSESSION (wParam TRUE) to each. Both
// carry ENDSESSION_CRITICAL in lParam, since a signal's end cannot be
// refused (an answer of FALSE changes nothing), and ENDSESSION_LOGOFF for
// SIGHUP and SIGINT. The program then ends itself, through its own steps,
// on its own threads.
//
// Signals that come within `together` of the first are one request: the
// senders of a session's end send several at once (coreutils `timeout`
// signals the program and then its process group; a logout sends SIGTERM
// and then SIGHUP). Only one that comes later asks again.
//
// `begun` is told the signal's name ("SIGTERM", "SIGHUP", "SIGINT") when
// the first comes, on the same thread, before the windows are told.
//
// What cannot wait for that is `forcedEnd`'s, called with the reason on a
// thread of the layer's: no window answered WM_QUERYENDSESSION (there is
// none, or its thread serves no messages within kSessionQueryLimit), the
// end was asked for again, or the process still runs `bound` after the
// first signal. It is to end the process at once; should it return, the
// process ends with exit code 1.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform {

// How long the windows' threads are given to answer WM_QUERYENDSESSION,
// all windows together: as long as Windows gives an application before it
// counts it as hung.
inline constexpr std::chrono::milliseconds kSessionQueryLimit{5000};

// The project's choice of `together`: the senders above send theirs
// within microseconds of each other, and a second on a machine too busy to
// run them at once still comes well within it; a person who asks again
// because the first seemed to do nothing has waited longer than that.
inline constexpr std::chrono::milliseconds kSignalsTogether{1000};

// Takes SIGTERM, SIGHUP and SIGINT for the rest of the process's life. Call
// once, before they are to count as a session's end, from any thread; a
// later call changes nothing.
void EndSessionOnSignals(std::chrono::milliseconds bound, std::chrono::milliseconds together,
                         std::function<void(const std::string& signal)> begun,
                         std::function<void(const std::string& why)> forcedEnd);

}  // namespace platform
