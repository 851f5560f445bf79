/*
 * Answers with constants and leaves the forced answer untouched, so callers keep theirs.
 */
#include "modules/common/module_testing.h"

namespace module_calls {

bool Noting() { return false; }
void Note(const char*, const char*, const std::string&) {}
bool Forced(const char*, std::intptr_t&) { return false; }

}  // namespace module_calls
