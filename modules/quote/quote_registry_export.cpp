// The quote module's last export, in a file of its own: the tests build a
// module from the other files to see a missing export refused.
#include "modules/common/module_call.h"
#include "modules/quote/quote_module.h"

extern "C" void TQDlg_SetSingletonManagerInstance(CSingletonManager* manager) {
  module_calls::NoteCall(quote_module::kModuleName, "TQDlg_SetSingletonManagerInstance", manager);
  quote_module::State().services = manager;
}
