// The recording side of the stand-in modules' call notes, linked into the
// probe modules instead of the silent one.
#include <string>

#include "dui/core/dui_system.h"
#include "dui/core/single_instance.h"
#include "modules/common/call_text.h"
#include "modules/common/module_testing.h"
#include "tests/app/plugins/probe_journal.h"

namespace module_calls {

bool Noting() { return true; }

void Note(const char* module, const char* call, const std::string& arguments) {
  probe::Record(module, call, arguments);
  // The framework as the module itself reaches it, when it is handed the
  // shell's.
  if (std::string(call).find("_SetDuiSystem") != std::string::npos)
    probe::Record("probe", (std::string("framework_seen_by_") + module).c_str(),
                  PointerText(DuiSystem::GetInstancePtr()));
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
