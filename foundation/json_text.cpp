/*
 * Writes a map of typed values as compact JSON, and reads JSON text into a RapidJSON document with
 * a bound on nesting. For writing, AppendMap and AppendValue call each other for nested maps and
 * append UTF-16 to a string the caller owns. For reading, ParseJsonText wraps the bytes in a
 * DepthBoundStream, lets the reader pull from it, and then asks both the document and the stream
 * what happened. The stream's state must outlive the parse, because only it can tell a refused
 * bracket from ordinary bad syntax.
 */
#include "foundation/json_text.h"

#include <algorithm>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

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
  // The pointer form of any_cast yields null unless the stored type matches exactly, with no
  // conversions. That is why const and non-const character pointers need separate branches, and
  // why an unsigned or a bool ends in the final else.
  if (const auto* s = boost::any_cast<CString>(&value)) {
    AppendQuoted(out, s->View());
  } else if (const auto* p = boost::any_cast<const char16_t*>(&value)) {
    // A null pointer is written as "", since a string_view must not be built from null.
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
    // The entry is built aside so that a value that cannot be written leaves neither its key nor a
    // comma behind: {a: 1, b: a double, c: 3} gives {"a":1,"c":3}. A nested map with no writable
    // values still appears, as {}.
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

namespace {

// Hands the text to RapidJSON's reader one byte at a time and follows how
// deep the bytes it has taken nest (outside strings). An opening bracket one
// level too deep reads as the end of the text, so the reader stops there
// with an error of its own and no value deeper than the limit is ever made.
class DepthBoundStream {
 public:
  using Ch = char;

  explicit DepthBoundStream(std::string_view text) : begin_(text.data()), at_(begin_), end_(begin_ + text.size()) {
    static constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
    // Only at_ moves past the mark. begin_ stays, so Tell, and with it the error offset, still
    // counts those three bytes.
    if (text.size() >= 3 && std::equal(kBom, kBom + 3, reinterpret_cast<const unsigned char*>(begin_))) at_ += 3;
  }

  Ch Peek() const {
    if (at_ == end_) return '\0';
    // depth_ counts the brackets open now, so the 256th level is accepted and the 257th refused.
    // Brackets inside strings are plain text and pass at any depth.
    if (!inString_ && depth_ >= kJsonMaxDepth && (*at_ == '[' || *at_ == '{')) {
      tooDeep_ = true;
      return '\0';
    }
    return *at_;
  }

  Ch Take() {
    const Ch c = Peek();
    // A '\0' from Peek where the text holds another byte means a refused bracket. at_ stays on it,
    // so each later read is refused as well; a real zero byte in the text is consumed normally.
    if (at_ == end_ || (c == '\0' && *at_ != '\0')) return c;
    ++at_;
    if (inString_) {
      // An escaped character can't end the string. In "a\"[" the backslash sets escaped_, the
      // inner quote clears it, and the bracket is still read as string text, leaving depth_ alone.
      if (escaped_) escaped_ = false;
      else if (c == '\\') escaped_ = true;
      else if (c == '"') inString_ = false;
    } else if (c == '"') {
      inString_ = true;
    } else if (c == '[' || c == '{') {
      ++depth_;
    } else if (c == ']' || c == '}') {
      --depth_;
    }
    return c;
  }

  std::size_t Tell() const { return static_cast<std::size_t>(at_ - begin_); }
  bool TooDeep() const { return tooDeep_; }

  // Output side of the stream concept; never used without in-place parsing.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  const char* begin_;
  const char* at_;
  const char* end_;
  int depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  mutable bool tooDeep_ = false;
};

}  // namespace

// Only a syntax error is looked up by its code. For kTooDeep the code is merely what the reader
// made of the early end, so it would describe the wrong problem.
const char* JsonParseResult::Description() const {
  switch (status) {
    case JsonParseStatus::kOk:
      return "";
    case JsonParseStatus::kTooDeep:
      return "Arrays and objects nest too deep.";
    case JsonParseStatus::kSyntaxError:
      break;
  }
  return rapidjson::GetParseError_En(static_cast<rapidjson::ParseErrorCode>(syntaxCode));
}

JsonParseResult ParseJsonText(rapidjson::Document& document, std::string_view text) {
  DepthBoundStream stream(text);
  // RapidJSON works on a custom stream by reference unless told otherwise, so tooDeep_ can be read
  // from this object afterwards. The iterative flag keeps the reader's nesting state off the call
  // stack.
  document.ParseStream<rapidjson::kParseIterativeFlag, rapidjson::UTF8<>>(stream);
  JsonParseResult result;
  if (!document.HasParseError()) {
    result.status = JsonParseStatus::kOk;
    return result;
  }
  // The reader reports a refused bracket as an error of its own, so the stream has to be asked
  // first.
  result.status = stream.TooDeep() ? JsonParseStatus::kTooDeep : JsonParseStatus::kSyntaxError;
  result.offset = document.GetErrorOffset();
  result.syntaxCode = document.GetParseError();
  return result;
}
