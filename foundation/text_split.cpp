/*
 * Cuts narrow text at a character and wide text at a string, copying the pieces in order.
 */
#include "foundation/text_split.h"

std::vector<std::string> SplitStdString(const std::string& text, char delimiter) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // For "a,b," start reaches 4, the text's size, after the second comma, so no empty item follows.
  while (start < text.size()) {
    const std::size_t end = text.find(delimiter, start);
    if (end == std::string::npos) {
      items.push_back(text.substr(start));
      break;
    }
    items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

std::vector<CString> SplitCString(const CString& text, const CString& separator, int maximum) {
  std::vector<CString> parts;
  const std::u16string_view whole = text.View();
  const std::u16string_view sep = separator.View();
  // An empty separator would match at start without advancing, and the loop below would never end.
  if (sep.empty()) {
    parts.emplace_back(text);
    return parts;
  }
  std::size_t start = 0;
  for (;;) {
    // With maximum 2, "a,b,c" stops after "a" and leaves "b,c" as the last part.
    if (maximum > 0 && static_cast<int>(parts.size()) == maximum - 1) break;
    const std::size_t end = whole.find(sep, start);
    if (end == std::u16string_view::npos) break;
    parts.emplace_back(whole.substr(start, end - start));
    start = end + sep.size();
  }
  parts.emplace_back(whole.substr(start));
  return parts;
}
