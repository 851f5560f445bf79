#include "modules/quote/quote_system_bar.h"

#include "dui/core/control_base.h"
#include "dui/core/control_message.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_system_dialog.h"

namespace quote_module {

namespace {

constexpr const char16_t* kMessageCentre = u"win_MessageCenter";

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

  // The start-up chain makes the centre hidden and has the framework remove
  // it when it is closed: after its first close it is built again, as the
  // start-up chain built it. Shown, it comes in front of the main window:
  // showing a window does not move it in the stacking order.
  static void ShowMessageCentre() {
    DuiSystem* dui = DuiSystem::GetInstancePtr();
    if (!dui) return;
    CDlgBase* centre = dui->GetDuiDialog(kMessageCentre);
    if (!centre) {
      IDuiSystemDialog* made =
          dui->CreateDuiDialog(kMessageCentre, nullptr, CString(), FALSE, 0, TRUE, TRUE, 0, CString());
      centre = made ? made->GetSystemDlgBase() : nullptr;
      if (centre) centre->SetFrameworkOwned(TRUE);
    }
    if (!centre || !centre->GetSafeHwnd()) return;
    centre->ShowWindow(SW_SHOWNORMAL);
    ::BringWindowToTop(centre->m_hWnd);
    ::SetForegroundWindow(centre->m_hWnd);
  }
};

}  // namespace

CDuiHandler* NewSystemBarHandler(const CString& name) {
  if (name == kSystemBarHandler) return new CSystemBarHandler;
  return nullptr;
}

}  // namespace quote_module
