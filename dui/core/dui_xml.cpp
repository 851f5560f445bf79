/*
 * Wraps pugixml so that callers work in UTF-16 while the tree stays UTF-8. Names asked for are
 * converted on the way in, text is converted on the way out, and the node and attribute handles
 * are bare pointers into the document's tree. Each load resets that tree first, so handles taken
 * earlier must not be used after another load or once the document is gone. A null handle passes
 * through pugixml's own empty objects and comes back as empty text or another null handle.
 */
#include "dui/core/dui_xml.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/base/stdio_files.h"
#include "platform/base/utf.h"

namespace {

// Names asked for are short ASCII tags almost always; convert those without
// touching the heap.
class Utf8Name {
 public:
  // Copies ASCII units into the local buffer and switches to a heap conversion of the whole name
  // at the first other unit, or when the name is too long. With 64 bytes and one kept for the
  // terminator, 63 characters still fit and a 64th forces the switch. A null name becomes "".
  explicit Utf8Name(LPCWSTR name) {
    small_[0] = 0;
    if (!name) return;
    std::size_t n = 0;
    for (; name[n]; ++n) {
      if (name[n] >= 0x80 || n + 1 >= sizeof(small_)) {
        long_ = platform::Utf16ToUtf8(name);
        text_ = long_.c_str();
        return;
      }
      small_[n] = static_cast<char>(name[n]);
    }
    small_[n] = 0;
  }
  const char* c_str() const { return text_; }

 private:
  char small_[64];  // only what the name fills is set
  std::string long_;
  // Points into this same object on the short path, so a copied Utf8Name would point at the
  // source's buffer. The callers use it as a temporary that lives until the look-up returns.
  const char* text_ = small_;
};

// ASCII has one unit per byte, so the string is sized up front and filled directly. The first byte
// from 0x80 up discards that work and the whole text is decoded instead.
CString FromUtf8(const char* text) {
  if (!text || !*text) return CString();
  const std::size_t length = std::strlen(text);
  std::u16string wide;
  wide.resize(length);
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) return CString(platform::Utf8ToUtf16(std::string_view(text, length)));
    wide[i] = c;
  }
  return CString(std::move(wide));
}

// Tree text equals `text`: ASCII is compared unit by unit, anything else
// after conversion.
bool Utf8Equals(const char* utf8, LPCWSTR text) {
  // A null text compares as empty, so it equals a missing value.
  if (!text) text = u"";
  std::size_t i = 0;
  for (; utf8[i] && text[i]; ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x80 || text[i] >= 0x80) return FromUtf8(utf8) == text;
    if (c != text[i]) return false;
  }
  // The loop also stops when just one side ends; "ab" against "abc" must fail here.
  return utf8[i] == 0 && text[i] == 0;
}

// The status is cast by number, which relies on DuiXmlParseStatus keeping pugixml's values.
DuiXmlParseResult Convert(const pugi::xml_parse_result& result) {
  DuiXmlParseResult out;
  out.status = static_cast<DuiXmlParseStatus>(result.status);
  out.offset = result.offset;
  return out;
}

// The default 0x74 becomes 0x34 here.
unsigned int Effective(unsigned int options) { return options & ~DuiXmlParseWconvAttribute; }

// A number outside pugixml's range falls back to detection rather than being cast to an invalid
// enumerator.
pugi::xml_encoding Encoding(int encoding) {
  return encoding >= pugi::encoding_auto && encoding <= pugi::encoding_latin1
             ? static_cast<pugi::xml_encoding>(encoding)
             : pugi::encoding_auto;
}

}  // namespace

const char* DuiXmlParseResult::Description() const {
  pugi::xml_parse_result result;
  result.status = static_cast<pugi::xml_parse_status>(status);
  return result.description();
}

CString DuiXmlAttribute::GetName() const { return FromUtf8(pugi::xml_attribute(attribute_).name()); }

CString DuiXmlAttribute::GetValue() const {
  return FromUtf8(pugi::xml_attribute(attribute_).value());
}

// The pointer test comes first, so a missing attribute answers false, the same as one with an
// empty value.
bool DuiXmlAttribute::HasValue() const {
  return attribute_ && *pugi::xml_attribute(attribute_).value() != 0;
}

bool DuiXmlAttribute::ValueEquals(LPCWSTR text) const {
  return Utf8Equals(pugi::xml_attribute(attribute_).value(), text);
}

bool DuiXmlAttribute::NameEquals(LPCWSTR text) const {
  return Utf8Equals(pugi::xml_attribute(attribute_).name(), text);
}

DuiXmlAttribute DuiXmlAttribute::Next() const {
  return DuiXmlAttribute(pugi::xml_attribute(attribute_).next_attribute().internal_object());
}

CString DuiXmlNode::GetName() const { return FromUtf8(pugi::xml_node(node_).name()); }

CString DuiXmlNode::ToText() const {
  if (!node_) return CString();
  std::ostringstream out;
  pugi::xml_node(node_).print(out, "\t", pugi::format_default);
  const std::string text = out.str();
  return CString(platform::Utf8ToUtf16(text));
}

DuiXmlAttribute DuiXmlNode::Attribute(LPCWSTR name) const {
  if (!node_ || !name) return DuiXmlAttribute();
  // The temporary name lasts until the end of the full expression, which covers the look-up.
  return DuiXmlAttribute(pugi::xml_node(node_).attribute(Utf8Name(name).c_str()).internal_object());
}

DuiXmlAttribute DuiXmlNode::FirstAttribute() const {
  return DuiXmlAttribute(pugi::xml_node(node_).first_attribute().internal_object());
}

DuiXmlNode DuiXmlNode::Child(LPCWSTR name) const {
  if (!node_ || !name) return DuiXmlNode();
  return DuiXmlNode(pugi::xml_node(node_).child(Utf8Name(name).c_str()).internal_object());
}

// Returns a child of any kind, so with suitable parse options it may be a comment or text node,
// whose name is empty.
DuiXmlNode DuiXmlNode::FirstChild() const {
  return DuiXmlNode(pugi::xml_node(node_).first_child().internal_object());
}

DuiXmlNode DuiXmlNode::NextSibling(LPCWSTR name) const {
  if (!node_ || !name) return DuiXmlNode();
  return DuiXmlNode(pugi::xml_node(node_).next_sibling(Utf8Name(name).c_str()).internal_object());
}

DuiXmlNode DuiXmlNode::NextSiblingAny() const {
  return DuiXmlNode(pugi::xml_node(node_).next_sibling().internal_object());
}

DuiXmlDocument::DuiXmlDocument() : doc_(std::make_unique<pugi::xml_document>()) {}

DuiXmlDocument::~DuiXmlDocument() = default;

DuiXmlParseResult DuiXmlDocument::LoadString(LPCWSTR text, unsigned int options) {
  doc_->reset();
  // Counted in UTF-16 units, then scaled to bytes for pugixml: five units are passed as 10 bytes.
  std::size_t length = 0;
  if (text)
    while (text[length]) ++length;
  // The buffer is UTF-16 in this process's byte order.
  return Convert(doc_->load_buffer(text ? text : u"", length * sizeof(char16_t),
                                   Effective(options), pugi::encoding_utf16));
}

DuiXmlParseResult DuiXmlDocument::LoadFile(LPCWSTR path, unsigned int options, int encoding) {
  // Done before the path is checked, so a failed load leaves an empty document and not the
  // previous one.
  doc_->reset();
  DuiXmlParseResult notFound;
  notFound.status = DuiXmlStatusFileNotFound;
  if (!path) return notFound;
  FILE* file = _wfopen(path, u"rb");
  if (!file) return notFound;
  std::vector<char> bytes;
  char block[16384];
  bool failed = false;
  for (;;) {
    const std::size_t n = std::fread(block, 1, sizeof(block), file);
    bytes.insert(bytes.end(), block, block + n);
    // A short read means either end of file or an error, and ferror tells them apart while the
    // file is still open. A 40000-byte file arrives as 16384, 16384 and 7232 bytes; one of exactly
    // 16384 needs a second read that returns 0.
    if (n < sizeof(block)) {
      failed = std::ferror(file) != 0;
      break;
    }
  }
  std::fclose(file);
  if (failed) {
    DuiXmlParseResult ioError;
    ioError.status = DuiXmlStatusIoError;
    return ioError;
  }
  return Convert(doc_->load_buffer(bytes.data(), bytes.size(), Effective(options),
                                   Encoding(encoding)));
}

DuiXmlParseResult DuiXmlDocument::LoadBuffer(const void* data, std::size_t size,
                                             unsigned int options, int encoding) {
  doc_->reset();
  if (!data) size = 0;
  return Convert(doc_->load_buffer(data ? data : "", size, Effective(options),
                                   Encoding(encoding)));
}

DuiXmlNode DuiXmlDocument::Child(LPCWSTR name) const {
  if (!name) return DuiXmlNode();
  return DuiXmlNode(doc_->child(Utf8Name(name).c_str()).internal_object());
}
