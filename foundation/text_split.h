// Splitting narrow and wide texts.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/cstring.h"

// Splits like reading lines from a stream: consecutive delimiters give empty
// items, a trailing delimiter gives no empty last item, an empty text none.
std::vector<std::string> SplitStdString(const std::string& text, char delimiter);

// Every part, empty ones included; a text without the separator (or an
// empty separator) gives one part. With maximum > 0 at most that many parts,
// the last holding the rest of the text.
std::vector<CString> SplitCString(const CString& text, const CString& separator, int maximum = 0);
