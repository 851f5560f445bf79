// The version texts of the program and its two modules: read from each
// binary's embedded version block, then handed to everyone who reports
// them (the shared version texts, the quote module, the telemetry).
#pragma once

#include <string>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

struct ModuleVersions {
  CString program;
  CString quoteModule;  // empty when the module is not loaded
  CString tradeModule;
};

// "ProductVersion" of the module's version block (null: the program);
// empty when it has none.
CString GetProductVersion(HMODULE module);
// The shared texts: the program version, the full version
// "<program>.<vertimestamp>", the quote module's system info, and the
// telemetry's version texts.
void PublishVersions(const ModuleVersions& versions);
const ModuleVersions& PublishedVersions();
CString FullVersionText();
// The ANSI (code page 950) bytes of a text.
std::string AnsiText(const CString& text);
