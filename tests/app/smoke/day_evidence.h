// What a client's day leaves behind, read back for the day walk: the
// application log's day files, the local platform peer's record, the quote
// module's call notes and the usage record. Times are on the scale of
// LocalMs (walk_clock.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_clock.h"

namespace smoke {

// One line of the application log: "YYYY/MM/DD HH:MM:SS mmm = L = text".
struct LogLine {
  std::int64_t ms = 0;
  char letter = 0;
  std::string text;  // UTF-8
  std::string whole;  // the line as written, without its CR LF
};

// A day file of the application log (UTF-16LE with a byte-order mark,
// lines ending in CR LF), as far as it can be read.
struct LogDayFile {
  bool found = false;
  int byteOrderMarks = 0;       // FF FE at the start (and anywhere else)
  std::vector<LogLine> lines;   // the lines in the form above
  std::vector<std::string> malformed;  // lines not in that form, or not ended
};
LogDayFile ReadLogDayFile(const std::filesystem::path& file);

// One line of the peer's record (local_run.h, PeerRecord).
struct PeerEntry {
  std::int64_t ms = 0;
  std::string kind;  // "request", "telemetry"
  int connection = 0, api = 0, version = 0, sequence = 0;
  std::string what;    // telemetry: "auth", "session_b", ...
  std::string detail;  // what follows (a usage report's answer and period, ...)
};
std::vector<PeerEntry> ReadPeerRecord(const std::string& text);
// A detail "... key=value ..." (the value runs to the next " key=" or the
// end); empty when absent.
std::string DetailValue(const std::string& detail, const std::string& key);

// The quote module's notes of the calls that begin with `call` ("quote
// TQDlg_OnTimer 1147"; module_journal.cpp), by time.
std::vector<std::int64_t> NotedCalls(const std::vector<StampedLine>& notes, const std::string& call);

// "YYYY-MM-DD HH:MM:SS" (the usage record's form) on the LocalMs scale.
std::optional<std::int64_t> UsageStampMs(const std::string& text);

}  // namespace smoke
