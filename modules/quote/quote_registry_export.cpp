// The quote module's last export, in a file of its own: the tests build a
// module from the other files to see a missing export refused.
#include "modules/common/call_text.h"
#include "modules/common/module_testing.h"
#include "modules/quote/quote_module.h"

extern "C" void TQDlg_SetSingletonManagerInstance(CSingletonManager* manager) {
  module_calls::Note(quote_module::kModuleName, "TQDlg_SetSingletonManagerInstance",
                     module_calls::CallText(manager));
  quote_module::State().services = manager;
}
