// Test hooks of the class table: extra rows that name a test's own module.
#pragma once

#include "platform/com/unknown.h"

namespace platform::testing {

// Lists `clsid` (with `progId`, may be null) as held by `module` until
// ClearComClassesForTests. Rows added here are looked up after the
// built-in ones.
void AddComClassForTests(REFCLSID clsid, const char16_t* progId, const char16_t* module);
void ClearComClassesForTests();

}  // namespace platform::testing
