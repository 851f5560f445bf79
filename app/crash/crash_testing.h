// Test seams of the crash reports.
#pragma once

// The sender thread's "today" (local date); year 0 goes back to the clock.
void SetCrashTodayForTests(int year, int month, int day);
