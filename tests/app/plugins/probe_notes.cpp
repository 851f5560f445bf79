// The recording side of the stand-in modules' call notes, linked into the
// probe modules instead of the silent one.
#include <string>

#include "dui/core/single_instance.h"
#include "modules/common/module_testing.h"
#include "tests/app/plugins/probe_journal.h"

namespace module_calls {

void Note(const char* module, const char* call, const std::string& arguments) {
  probe::Record(module, call, arguments);
}

bool Forced(const char* call, std::intptr_t& answer) { return probe::ForcedAnswer(call, answer); }

}  // namespace module_calls

namespace {

// The framework's registered message, asked while the module's static
// objects are made.
const bool g_messageNoted = [] {
  probe::Record("probe", "static_init_message", std::to_string(GetDuiApplicationMessage()));
  return true;
}();

}  // namespace
