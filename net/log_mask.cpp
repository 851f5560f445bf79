#include "net/log_mask.h"

#include <string>

namespace {

bool IsSecretName(std::u16string name) {
  for (char16_t& c : name)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return name.find(u"token") != std::u16string::npos ||
         name.find(u"password") != std::u16string::npos ||
         name.find(u"passwd") != std::u16string::npos ||
         name.find(u"pwd") != std::u16string::npos || name == u"upw" ||
         name.rfind(u"otp", 0) == 0 ||
         // The key-login values: with them a login can be replayed.
         name == u"kid" || name == u"ktime" || name == u"ak";
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// End of the string that starts with the quote at `at` (index past the
// closing quote, or the text's end).
std::size_t StringEnd(const std::u16string& s, std::size_t at) {
  for (std::size_t i = at + 1; i < s.size(); ++i) {
    if (s[i] == u'\\') {
      ++i;
      continue;
    }
    if (s[i] == u'"') return i + 1;
  }
  return s.size();
}

}  // namespace

CString MaskSecretsForLog(const CString& text) {
  const std::u16string in(text.GetString(), static_cast<std::size_t>(text.GetLength()));
  std::u16string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    if (in[i] != u'"') {
      out.push_back(in[i++]);
      continue;
    }
    const std::size_t end = StringEnd(in, i);
    out.append(in, i, end - i);
    std::size_t j = end;
    while (j < in.size() && IsSpace(in[j])) ++j;
    const bool isName = j < in.size() && in[j] == u':' && end - i >= 2;
    const std::u16string name = end - i >= 2 ? in.substr(i + 1, end - i - 2) : std::u16string();
    i = end;
    if (!isName || !IsSecretName(name)) continue;
    // Copy the colon and the blanks, then replace the value.
    ++j;
    while (j < in.size() && IsSpace(in[j])) ++j;
    out.append(in, i, j - i);
    i = j;
    if (i >= in.size()) break;
    if (in[i] == u'"') {
      i = StringEnd(in, i);
      out.append(u"\"***\"");
    } else if (in[i] != u'{' && in[i] != u'[') {
      while (i < in.size() && in[i] != u',' && in[i] != u'}' && in[i] != u']' && !IsSpace(in[i]))
        ++i;
      out.append(u"***");
    }
  }
  return CString(out);
}
