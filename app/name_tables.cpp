/*
 * Turns an index into a name from the shared tables, with one bounds check serving both lookups.
 */
#include "app/name_tables.h"

namespace names {

namespace {

template <std::size_t N>
CString NameAt(const std::array<const char16_t*, N>& table, int index) {
  // N comes from the array's type: among the ten command names, 9 gives "Close_Feature" and 10 the
  // empty text.
  if (index < 0 || static_cast<std::size_t>(index) >= N) return CString();
  return CString(table[static_cast<std::size_t>(index)]);
}

}  // namespace

CString CommandName(int index) { return NameAt(kCommandNames, index); }
CString TriggerSourceName(int index) { return NameAt(kTriggerSources, index); }

}  // namespace names
