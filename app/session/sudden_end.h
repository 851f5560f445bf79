// The end of a run that its finishing step cannot have: the display went
// away, or the desktop's session end found no window to tell, came a
// second time or was not over within its bound. The run ends at once, and
// says why on the terminal ("TQ: " and the text) and in the application
// log (letter E); an open usage period keeps its end as a report that
// could not be delivered keeps it (usage_record.h), for the next start to
// report. The process ends with exit code 1 through _Exit: the static
// destructors that exit() would run free what the program's other threads
// (the network managers, the telemetry session) are still using, and no
// crash is made of it. Any thread; a second caller waits while the first
// ends the process.
#pragma once

#include <string>

[[noreturn]] void EndRunAtOnce(const std::string& why);

// What the program says when a run cannot go on, on the terminal and in the
// application log (once it is open).
void SayToTerminalAndLog(const std::string& text);
