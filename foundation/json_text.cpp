#include "foundation/json_text.h"

#include <string>

namespace {

void AppendEscaped(std::u16string& out, std::u16string_view text) {
  static const char16_t kHex[] = u"0123456789abcdef";
  for (char16_t c : text) {
    switch (c) {
      case u'"': out += u"\\\""; break;
      case u'\\': out += u"\\\\"; break;
      case u'\b': out += u"\\b"; break;
      case u'\f': out += u"\\f"; break;
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      case u'\t': out += u"\\t"; break;
      default:
        if (c < 0x20) {
          out += u"\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += c;
        }
    }
  }
}

void AppendQuoted(std::u16string& out, std::u16string_view text) {
  out += u'"';
  AppendEscaped(out, text);
  out += u'"';
}

void AppendNumber(std::u16string& out, long long value) {
  const std::string digits = std::to_string(value);
  out.append(digits.begin(), digits.end());
}

void AppendMap(std::u16string& out, const JsonValueMap& map);

// False when the value's type is not one the writer knows.
bool AppendValue(std::u16string& out, const boost::any& value) {
  if (const auto* s = boost::any_cast<CString>(&value)) {
    AppendQuoted(out, s->View());
  } else if (const auto* p = boost::any_cast<const char16_t*>(&value)) {
    AppendQuoted(out, *p ? std::u16string_view(*p) : std::u16string_view());
  } else if (const auto* mp = boost::any_cast<char16_t*>(&value)) {
    AppendQuoted(out, *mp ? std::u16string_view(*mp) : std::u16string_view());
  } else if (const auto* i = boost::any_cast<int>(&value)) {
    AppendNumber(out, *i);
  } else if (const auto* l = boost::any_cast<long>(&value)) {
    AppendNumber(out, *l);
  } else if (const auto* texts = boost::any_cast<std::vector<CString>>(&value)) {
    out += u'[';
    for (std::size_t k = 0; k < texts->size(); ++k) {
      if (k) out += u',';
      AppendQuoted(out, (*texts)[k].View());
    }
    out += u']';
  } else if (const auto* bytes = boost::any_cast<std::vector<unsigned char>>(&value)) {
    out += u'[';
    for (std::size_t k = 0; k < bytes->size(); ++k) {
      if (k) out += u',';
      AppendNumber(out, (*bytes)[k]);
    }
    out += u']';
  } else if (const auto* nested = boost::any_cast<JsonValueMap>(&value)) {
    AppendMap(out, *nested);
  } else {
    return false;
  }
  return true;
}

void AppendMap(std::u16string& out, const JsonValueMap& map) {
  out += u'{';
  bool first = true;
  for (const auto& [key, value] : map) {
    std::u16string entry;
    AppendQuoted(entry, key.View());
    entry += u':';
    if (!AppendValue(entry, value)) continue;
    if (!first) out += u',';
    out += entry;
    first = false;
  }
  out += u'}';
}

}  // namespace

CString MapToJsonText(const JsonValueMap& map) {
  std::u16string out;
  AppendMap(out, map);
  return CString(std::move(out));
}

CString EscapeJsonText(const CString& text) {
  std::u16string out;
  AppendEscaped(out, text.View());
  return CString(std::move(out));
}
