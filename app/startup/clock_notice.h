// A run on a clock schedule (PLATFORM_CLOCK, platform/base/clock.h) keeps a
// made-up time: its log stamps, usage record, clear time and day files,
// and the stamps it sends to the platform. Whoever starts the program from
// a shell where the variable was left set must learn that at once.
#pragma once

// When a schedule is in force: one line on standard error and the same in
// the application log (letter W), so call it once, after Log_init.
void AnnounceClockSchedule();
