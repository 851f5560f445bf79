/*
 * Turns the text a client's day leaves behind into timed records. The log reader decodes UTF-16LE
 * units into UTF-8 lines, then tries each against the log form, keeping what fails as malformed
 * rather than dropping it. The peer record is split by the stamped-line reader first, and its
 * details stay raw text until DetailValue picks a value out. Text that does not parse gives an
 * empty result or is skipped, so callers must check for absence.
 */
#include "tests/app/smoke/day_evidence.h"

#include <cstdio>
#include <sstream>

#include "tests/app/smoke/local_run.h"

namespace smoke {

namespace fs = std::filesystem;

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::optional<LogLine> ParseLogLine(const std::string& whole) {
  int y, mo, d, h, mi, s, ms, used = 0;
  char letter = 0;
  // %n is not counted in the eight conversions, so `used` staying 0 is the only sign that the " =
  // " after the letter was missing. The blank before %n also swallows leading blanks of the text.
  if (std::sscanf(whole.c_str(), "%4d/%2d/%2d %2d:%2d:%2d %3d = %c = %n", &y, &mo, &d, &h, &mi, &s, &ms, &letter,
                  &used) != 8 ||
      used == 0)
    return std::nullopt;
  const auto at = LocalMs(y, mo, d, h, mi, s, ms);
  if (!at) return std::nullopt;
  return LogLine{*at, letter, whole.substr(static_cast<std::size_t>(used)), whole};
}

}  // namespace

LogDayFile ReadLogDayFile(const fs::path& file) {
  LogDayFile day;
  std::error_code error;
  // `found` stays false here, which tells a missing file from an empty one.
  if (!fs::exists(file, error)) return day;
  day.found = true;
  const std::string bytes = ReadFile(file);
  std::string line;
  bool lastEnded = true;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    // Marks are counted wherever they stand and kept out of the line, so a second one does not
    // make its line malformed.
    if (unit == 0xFEFF) {
      ++day.byteOrderMarks;
      continue;
    }
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t low = static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3]) << 8;
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
      // of `i` passes the low half.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    // Only LF straight after CR ends a line; a lone LF stays in the text.
    if (unit == u'\n' && !line.empty() && line.back() == '\r') {
      line.pop_back();
      if (auto parsed = ParseLogLine(line)) day.lines.push_back(*parsed);
      else day.malformed.push_back(line);
      line.clear();
      lastEnded = true;
      continue;
    }
    AppendUtf8(line, unit);
    lastEnded = false;
  }
  // An odd last byte is never decoded by the loop, so it is reported here, as is text without its
  // CR LF.
  if (bytes.size() % 2 != 0 || !lastEnded) day.malformed.push_back("(not ended) " + line);
  return day;
}

std::vector<PeerEntry> ReadPeerRecord(const std::string& text) {
  std::vector<PeerEntry> entries;
  for (const StampedLine& line : StampedLines(text)) {
    PeerEntry entry;
    entry.ms = line.ms;
    int used = 0;
    char what[64] = {};
    if (std::sscanf(line.rest.c_str(), "request %d %d %d %d%n", &entry.connection, &entry.api, &entry.version,
                    &entry.sequence, &used) == 4) {
      entry.kind = "request";
    } else if (std::sscanf(line.rest.c_str(), "telemetry %63s%n", what, &used) == 1) {
      entry.kind = "telemetry";
      entry.what = what;
    } else {
      continue;
    }
    // The detail keeps its leading blank, which DetailValue needs to find the first key.
    entry.detail = line.rest.substr(static_cast<std::size_t>(used));
    entries.push_back(entry);
  }
  return entries;
}

std::string DetailValue(const std::string& detail, const std::string& key) {
  // The blank in front keeps a key from matching the tail of a longer one.
  const std::size_t at = detail.find(" " + key + "=");
  if (at == std::string::npos) return std::string();
  const std::size_t from = at + key.size() + 2;
  // Up to the next " name=" (a value may hold spaces, as a date and time).
  std::size_t end = from;
  while ((end = detail.find(' ', end)) != std::string::npos) {
    std::size_t name = end + 1;
    while (name < detail.size() && ((detail[name] >= 'a' && detail[name] <= 'z') || detail[name] == '_')) ++name;
    // In " from=09:00 to 10:00 n=3" the blanks before "to" and "10:00" are passed over, as no "="
    // follows a name there; the one before "n" ends the value "09:00 to 10:00".
    if (name > end + 1 && name < detail.size() && detail[name] == '=') break;
    ++end;
  }
  return detail.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

std::vector<std::int64_t> NotedCalls(const std::vector<StampedLine>& notes, const std::string& call) {
  std::vector<std::int64_t> times;
  for (const StampedLine& line : notes)
    if (line.rest.rfind(call, 0) == 0) times.push_back(line.ms);
  return times;
}

std::optional<std::int64_t> UsageStampMs(const std::string& text) {
  int y, mo, d, h, mi, s;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return std::nullopt;
  return LocalMs(y, mo, d, h, mi, s, 0);
}

}  // namespace smoke
