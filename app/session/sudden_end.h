// The end of a run that its finishing step cannot have: the display went
// away, or the desktop's session end found no window to tell, was asked
// for again or was not over within its bound. The run ends at once, and
// says why on the terminal ("TQ: " and the text) and in the application
// log (letter E); the open usage period of a run that signed in keeps its
// end as a report that could not be delivered keeps it (usage_record.h),
// for the next start to report. The process ends with exit code 1 through
// _Exit: the static destructors that exit() would run free what the
// program's other threads (the network managers, the telemetry session)
// are still using, and no crash is made of it. What it says and keeps is
// bounded as a whole (sudden_end.cpp): a terminal that takes no output, a
// log or a record on a disk that hangs do not hold the end. Any thread; a
// second caller waits while the first ends the process.
#pragma once

#include <string>

[[noreturn]] void EndRunAtOnce(const std::string& why);

// What the program says when a run cannot go on, on the terminal and in the
// application log (once it is open).
void SayToTerminalAndLog(const std::string& text);
