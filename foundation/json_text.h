// JSON text from a map of named values, for the request bodies and the
// analytics events. Keys are written in key order, without whitespace.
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

#include <map>
#include <vector>

#include <boost/any.hpp>

#include "platform/mfc/cstring.h"

using JsonValueMap = std::map<CString, boost::any>;

CString MapToJsonText(const JsonValueMap& map);

// The JSON string body of a text (no surrounding quotes).
CString EscapeJsonText(const CString& text);
