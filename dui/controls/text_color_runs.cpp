/*
 * Scans a title once from left to right and collects each tag that MatchTag accepts, together with
 * the text behind it. A failed match moves on by one character and a successful one to the end of
 * its run, so the scan always advances.
 */
#include "dui/controls/text_color_runs.h"

#include <string_view>

namespace {

bool IsTagCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Where a line ends, as the regular-expression "$" of the original pattern
// sees it.
bool IsLineEnd(char16_t c) {
  return c == u'\n' || c == u'\r' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// A tag "<#name>" at `at`: the position after it, or npos.
std::size_t MatchTag(std::u16string_view text, std::size_t at, std::size_t& nameEnd) {
  if (text.substr(at, 2) != u"<#") return std::u16string_view::npos;
  std::size_t i = at + 2;
  while (i < text.size() && IsTagCharacter(text[i])) ++i;
  if (i == at + 2 || i >= text.size() || text[i] != u'>') return std::u16string_view::npos;
  nameEnd = i;
  return i + 1;
}

}  // namespace

std::vector<TextColorRun> SplitColorRuns(const CString& title) {
  std::vector<TextColorRun> runs;
  const std::u16string_view text = title.View();
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nameEnd = 0;
    const std::size_t body = MatchTag(text, at, nameEnd);
    if (body == std::u16string_view::npos) {
      ++at;
      continue;
    }
    std::size_t end = body;
    while (end < text.size() && !IsLineEnd(text[end]) && text.substr(end, 2) != u"<#") ++end;
    // For "<#FF0000>Hi" at is 0, nameEnd 8 and body 9: the name is the 6 characters from 2, the
    // text the 2 from 9.
    runs.push_back({CString(text.substr(at + 2, nameEnd - at - 2)), CString(text.substr(body, end - body))});
    at = end;
  }
  return runs;
}
