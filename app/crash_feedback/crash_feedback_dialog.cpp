/*
 * Wraps one modal dialog in a framework start and stop. Controls, system, template and builder are
 * set up in that order, the dialog runs, and the builder is cleared before the system goes.
 */
#include "app/crash_feedback/crash_feedback_dialog.h"

#include "app/controls/app_controls.h"
#include "app/crash/crash_text.h"
#include "app/dialog_builder/app_dialog_builder.h"
#include "app/startup/tq_app.h"
#include "dui/core/dui_system.h"

namespace {

constexpr const char16_t* kMainSkin = u".\\SYS\\SET\\TQ.ui";

void RunFeedbackDialog(const CrashFeedbackReport& report) {
  DuiSystem* dui = DuiSystem::Instance();
  IDuiSystemDialog* dialog =
      dui->CreateDuiDialog(u"win_crash_feedback", nullptr, CString(), TRUE, 0, TRUE, TRUE, 0, CString());
  CDlgBase* base = dialog ? dialog->GetSystemDlgBase() : nullptr;
  if (!base) {
    // A false return means the system did not take the dialog off its hands, so it is deleted
    // here; deleting after a true return would risk freeing it twice.
    if (dialog && !dui->RemoveDuiDialog(dialog)) delete dialog;
    LogCrashLine(u"crash report: the skin has no \"win_crash_feedback\"", u'W');
    return;
  }
  auto* handler = new CDuiHandlerCrashFeedback(base, report);
  dui->RegisterHandler(dialog->GetSystemObject(), handler, CString(), FALSE);
  dialog->RunSystemModal();
  dui->RemoveDuiDialog(dialog);
  dui->RemoveDuiHandler(handler);
}

}  // namespace

void ShowCrashFeedbackDialog(const CrashFeedbackReport& report) {
  PrepareBuiltInControls();
  DuiStartRecord start;
  start.strResourceFile = kMainSkin;
  start.nDialogTemplateId = CTQApp::kDialogTemplateId;
  // The pointer is not kept: the object is reached through Instance() and ended by Release().
  new DuiSystem(start);
  RegisterDuiDialogTemplate(CTQApp::kDialogTemplateId);
  DuiSystem::SetDialogBuilder(&AppDialogBuilder());
  RunFeedbackDialog(report);
  DuiSystem::SetDialogBuilder(nullptr);
  DuiSystem::Release();
}
