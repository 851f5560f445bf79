#include "modules/quote/quote_system_bar.h"

#include "dui/core/control_base.h"
#include "dui/core/control_message.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_system.h"

namespace quote_module {

namespace {

class CSystemBarHandler : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (const LRESULT taken = CDuiHandler::OnDuiMessage(uID, strName, uMsg, wParam, lParam)) return taken;
    if (uMsg != CTRL_MSG_BUTTON_UP) return 0;
    if (strName == u"systembar_news") return Ask(kShowNewsWindow, kTopicNews);
    if (strName == u"systembar_announcement") return Ask(kShowNewsWindow, kTopicAnnouncements);
    if (strName == u"systembar_youtube") return Ask(kShowNewsWindow, kTopicChannels);
    if (strName == u"systembar_member") return Ask(kShowMemberCentre, 0);
    if (strName == u"systembar_message") {
      ShowMessageCentre();
      return 1;
    }
    return 0;
  }

 private:
  // The main window: the dialog of the bar this handler serves.
  HWND MainWindow() const {
    auto* bar = dynamic_cast<CControlBase*>(GetDuiObject());
    CDlgBase* dialog = bar ? bar->GetParentDialog(TRUE) : nullptr;
    return dialog ? dialog->GetSafeHwnd() : nullptr;
  }

  // Posted, so that the window opens after the click has ended (the member
  // centre runs modally).
  LRESULT Ask(UINT message, WPARAM wParam) const {
    if (const HWND main = MainWindow()) ::PostMessageW(main, message, wParam, 0);
    return 1;
  }

  static void ShowMessageCentre() {
    DuiSystem* dui = DuiSystem::GetInstancePtr();
    CDlgBase* centre = dui ? dui->GetDuiDialog(u"win_MessageCenter") : nullptr;
    if (!centre || !centre->GetSafeHwnd()) return;
    centre->ShowWindow(SW_SHOWNORMAL);
    ::SetForegroundWindow(centre->m_hWnd);
  }
};

}  // namespace

CDuiHandler* NewSystemBarHandler(const CString& name) {
  if (name == kSystemBarHandler) return new CSystemBarHandler;
  return nullptr;
}

}  // namespace quote_module
