// The XML wrapper every skin and layout reader goes through: one parsed
// document, and cheap value handles to its elements and attributes. The tree
// is pugixml's (UTF-8 inside); names and values come out as CString, and a
// missing node or attribute gives empty text, never null, so look-ups chain
// without checks:  doc.Child(u"dlg").Attribute(u"title").GetValue().
#pragma once

#include <cstddef>
#include <memory>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

namespace pugi {
class xml_document;
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi

// Parse options, with pugixml's values.
inline constexpr unsigned int DuiXmlParseMinimal = 0x0000;
inline constexpr unsigned int DuiXmlParsePi = 0x0001;
inline constexpr unsigned int DuiXmlParseComments = 0x0002;
inline constexpr unsigned int DuiXmlParseCdata = 0x0004;
inline constexpr unsigned int DuiXmlParseWsPcdata = 0x0008;
inline constexpr unsigned int DuiXmlParseEscapes = 0x0010;
inline constexpr unsigned int DuiXmlParseEol = 0x0020;
inline constexpr unsigned int DuiXmlParseWconvAttribute = 0x0040;
inline constexpr unsigned int DuiXmlParseWnormAttribute = 0x0080;
inline constexpr unsigned int DuiXmlParseDefault = 0x0074;

// Encodings, with pugixml's values; 0 detects from the byte-order mark or
// the first characters (UTF-8 when there is no mark).
enum DuiXmlEncoding : int {
  DuiXmlEncodingAuto = 0,
  DuiXmlEncodingUtf8 = 1,
  DuiXmlEncodingUtf16LE = 2,
  DuiXmlEncodingUtf16BE = 3,
  DuiXmlEncodingUtf16 = 4,
  DuiXmlEncodingLatin1 = 9,
};

// Parse statuses, with pugixml's values.
enum DuiXmlParseStatus : int {
  DuiXmlStatusOk = 0,
  DuiXmlStatusFileNotFound = 1,
  DuiXmlStatusIoError = 2,
  DuiXmlStatusOutOfMemory = 3,
  DuiXmlStatusInternalError = 4,
  DuiXmlStatusUnrecognizedTag = 5,
  DuiXmlStatusBadPi = 6,
  DuiXmlStatusBadComment = 7,
  DuiXmlStatusBadCdata = 8,
  DuiXmlStatusBadDoctype = 9,
  DuiXmlStatusBadPcdata = 10,
  DuiXmlStatusBadStartElement = 11,
  DuiXmlStatusBadAttribute = 12,
  DuiXmlStatusBadEndElement = 13,
  DuiXmlStatusEndElementMismatch = 14,
  DuiXmlStatusAppendInvalidRoot = 15,
  DuiXmlStatusNoDocumentElement = 16,
};

struct DuiXmlParseResult {
  DuiXmlParseStatus status = DuiXmlStatusInternalError;
  std::ptrdiff_t offset = 0;  // where parsing stopped, in bytes of the parsed buffer
  explicit operator bool() const { return status == DuiXmlStatusOk; }
  // pugixml's description of the status (ASCII).
  const char* Description() const;
};

class DuiXmlAttribute {
 public:
  DuiXmlAttribute() = default;
  explicit DuiXmlAttribute(pugi::xml_attribute_struct* attribute) : attribute_(attribute) {}

  bool IsValid() const { return attribute_ != nullptr; }
  CString GetName() const;
  CString GetValue() const;
  // The value tested without making a CString of it, for readers that look
  // at many attributes and keep few: present and not empty; equal to `text`.
  bool HasValue() const;
  bool ValueEquals(LPCWSTR text) const;
  // The name compared the same way, for readers that walk the attributes.
  bool NameEquals(LPCWSTR text) const;
  DuiXmlAttribute Next() const;

  bool operator==(const DuiXmlAttribute&) const = default;

 private:
  pugi::xml_attribute_struct* attribute_ = nullptr;
};

class DuiXmlNode {
 public:
  DuiXmlNode() = default;
  explicit DuiXmlNode(pugi::xml_node_struct* node) : node_(node) {}

  // True for an element (and for the document node pugixml keeps above the
  // root element, which no reader is handed).
  bool IsValid() const { return node_ != nullptr; }
  CString GetName() const;
  DuiXmlAttribute Attribute(LPCWSTR name) const;
  DuiXmlAttribute FirstAttribute() const;
  DuiXmlNode Child(LPCWSTR name) const;
  DuiXmlNode FirstChild() const;
  DuiXmlNode NextSibling(LPCWSTR name) const;
  DuiXmlNode NextSiblingAny() const;
  // The element with its children written out as XML text (the library's
  // default format, a tab character per indent level).
  CString ToText() const;

  bool operator==(const DuiXmlNode&) const = default;

 private:
  pugi::xml_node_struct* node_ = nullptr;
};

class DuiXmlDocument {
 public:
  DuiXmlDocument();
  ~DuiXmlDocument();
  DuiXmlDocument(const DuiXmlDocument&) = delete;
  DuiXmlDocument& operator=(const DuiXmlDocument&) = delete;

  // Attribute white-space conversion (DuiXmlParseWconvAttribute) is always
  // cleared, so tabs and line breaks inside attribute values stay as
  // written. Every load drops the previous tree first.

  // Wide, NUL-terminated text. A null text parses as an empty document.
  DuiXmlParseResult LoadString(LPCWSTR text, unsigned int options = DuiXmlParseDefault);
  // A file read whole through the platform's file calls; one that cannot be
  // opened gives DuiXmlStatusFileNotFound.
  DuiXmlParseResult LoadFile(LPCWSTR path, unsigned int options = DuiXmlParseDefault,
                             int encoding = DuiXmlEncodingAuto);
  // Bytes in memory (an archive item), copied into the document.
  DuiXmlParseResult LoadBuffer(const void* data, std::size_t size,
                               unsigned int options = DuiXmlParseDefault,
                               int encoding = DuiXmlEncodingAuto);

  // The top-level element of that name ("root", "dlg"), or an empty node.
  DuiXmlNode Child(LPCWSTR name) const;

 private:
  std::unique_ptr<pugi::xml_document> doc_;
};
