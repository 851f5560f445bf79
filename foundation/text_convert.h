// Code-page conversions for text that crosses into narrow libraries.
#pragma once

#include <string>

#include "platform/mfc/cstring.h"

// UTF-8 to UTF-16. Invalid sequences become U+FFFD and the result is false.
bool Utf8ToCString(const std::string& text, CString& out);

// UTF-16 to UTF-8, the whole text (embedded zeros included). Unpaired
// surrogates become U+FFFD.
std::string CStringToUtf8(const CString& text);

// Wide text to the ANSI code page (950). Empty input gives empty output and
// true; a failed conversion gives false.
bool WideToAnsi(const CString& text, std::string& out);
