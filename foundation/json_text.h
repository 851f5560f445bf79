// JSON text: written from a map of named values (the request bodies and the
// analytics events), and read into a RapidJSON document (every reply, file
// and page text that comes from outside goes through ParseJsonText).
//
// Writing: keys are written in key order, without whitespace.
//
// Value types written (anything else is skipped with its key):
//   CString, const WCHAR* / WCHAR*   "text"
//   int                              %d
//   long                             %ld
//   std::vector<CString>             ["a","b"]
//   std::vector<unsigned char>       [1,2]
//   JsonValueMap                     nested object
// Keys and texts are escaped: '"', '\' and control characters.
#pragma once

#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

#include <boost/any.hpp>
#include <rapidjson/fwd.h>

#include "platform/mfc/cstring.h"

using JsonValueMap = std::map<CString, boost::any>;

CString MapToJsonText(const JsonValueMap& map);

// The JSON string body of a text (no surrounding quotes).
CString EscapeJsonText(const CString& text);

// Reading. Arrays and objects may nest this deep and no deeper: real
// replies and files stay below ten levels, and the bound keeps every
// recursion over a document (the reader's, its destruction, a writer's
// Accept, the program's own walks) far from the end of a thread's stack.
inline constexpr int kJsonMaxDepth = 256;

enum class JsonParseStatus {
  kOk,
  kSyntaxError,  // not JSON: RapidJSON's error code in `syntaxCode`
  kTooDeep,      // an array or object opens deeper than kJsonMaxDepth
};

struct JsonParseResult {
  JsonParseStatus status = JsonParseStatus::kSyntaxError;
  std::size_t offset = 0;  // where parsing stopped, in bytes of the text
  int syntaxCode = 0;      // rapidjson::ParseErrorCode of a syntax error
  explicit operator bool() const { return status == JsonParseStatus::kOk; }
  // An English description of the failure ("" when there is none).
  const char* Description() const;
};

// Parses `text` (UTF-8, a byte-order mark is skipped) into `document`, as
// document.Parse(text) does but without recursion and within kJsonMaxDepth.
// On failure the document keeps its old value and HasParseError() is true,
// so callers may test either the result or the document.
JsonParseResult ParseJsonText(rapidjson::Document& document, std::string_view text);
