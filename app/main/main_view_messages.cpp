// The second stage of the main window's dispatcher: messages of the views
// and of the window's own panels, offered after both modules passed.
#include <memory>
#include <string>

#include "app/main/main_state.h"
#include "app/main/tq_main_dlg.h"
#include "app/main/tq_main_handler.h"
#include "app/module/module_host.h"
#include "app/views/view_registry.h"
#include "dui/controls/dui_edit.h"
#include "dui/core/dui_message_box.h"
#include "dui/core/dui_system.h"
#include "platform/base/systime.h"

namespace {

// These numbers are tested before the switch of HandleViewMessage, so a case added there for one
// of them would never run.
bool IsBroadcastMessage(UINT msg) {
  switch (msg) {
    case 0x46E: case 0x480: case 0x481: case 0x482: case 0x4D0: case 0x4EA: case 0x4EB:
    case 0x516: case 0x51C: case 0x51D: case 0x51E: case 0x527: case 0x52E:
      return true;
    default:
      return false;
  }
}

// Takes ownership of the heap text, which the sender must have made with new and must not touch
// afterwards. A null pointer still opens the box, with empty text.
void ShowTextBox(WPARAM owner, LPARAM heapText, const CString& caption) {
  std::unique_ptr<CString> text(reinterpret_cast<CString*>(heapText));
  DuiMessageBox(reinterpret_cast<CDuiObject*>(owner), text ? *text : CString(), caption);
}

}  // namespace

// Returns 1 when the message is claimed, even if nothing could be done for it, and 0 only for
// numbers this stage does not know. Who frees a pointer argument differs by message: a case that
// wraps it in a unique_ptr owns it, the others only borrow it.
LRESULT CTQMainDlg::HandleViewMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsBroadcastMessage(msg)) {
    GetViewRegistry().PostToViews(msg, wParam, lParam);
    return 1;
  }
  MainProcessState& state = MainState();
  const QuoteModuleExports* quote = GetModuleHost().Quote();
  switch (msg) {
    // The views receive another number here, and the incoming lParam is replaced by 1.
    case 0x4AA: GetViewRegistry().PostToViews(0x4A6, wParam, 1); return 1;
    case 0x4DB:
      if (state.productReloadPending) {
        // Cleared before the box opens, so that another 0x4DB handled while the box is up does not
        // announce the same reload twice. The views get their 0x4D8 below whether or not a reload
        // was pending.
        state.productReloadPending = false;
        SYSTEMTIME now{};
        GetLocalTime(&now);
        CString text;
        text.Format(u"[%04d/%02d/%02d] %02d:%02d:%02d\n\n商品重載完成!", now.wYear, now.wMonth, now.wDay, now.wHour,
                    now.wMinute, now.wSecond);
        DuiMessageBox(nullptr, text, u"訊息通知");
        MainLog(u"商品重載成功!", u'M');
      }
      GetViewRegistry().PostToViews(0x4D8, wParam, lParam);
      return 1;
    case 0x4AF: {
      DuiSystem* dui = DuiSystem::Instance();
      CDlgBase* news = dui->GetDuiDialog(u"dlg_news");
      // An existing news dialog is reused; it is created only when the lookup finds none. Creation
      // can fail, hence the second check of both the object and its window before it is shown.
      if (!news) {
        IDuiSystemDialog* made = dui->CreateDuiDialog(u"dlg_news", nullptr, u"dlg_news", FALSE, 0, TRUE, TRUE, 0, CString());
        news = made ? made->GetSystemDlgBase() : nullptr;
      }
      if (!news || !news->GetSafeHwnd()) return 1;
      news->ShowWindow(SW_SHOW);
      // The arguments go on to the body control's own window. If the control reports the dialog's
      // handle instead, nothing is posted.
      if (CControlBase* body = news->GetControl(u"view_newsbody"))
        if (HWND window = body->GetHWND(); window && window != news->m_hWnd) ::PostMessageW(window, 0x4A0, wParam, lParam);
      return 1;
    }
    case 0x4F4: ShowTextBox(wParam, lParam, u"訊息通知"); return 1;
    case 0x561: ShowTextBox(wParam, lParam, u"個股狀態顯示"); return 1;
    case 0x4DA: {
      // The record is freed when this case ends, so the three texts are copied into the state
      // first. Indexes count from zero: 5, 6 and 21 are the 6th, 7th and 22nd text.
      std::unique_ptr<OrderRequest> record(reinterpret_cast<OrderRequest*>(wParam));
      if (record) {
        state.orderTexts[0] = CString(record->texts[5].c_str());
        state.orderTexts[1] = CString(record->texts[6].c_str());
        state.orderTexts[2] = CString(record->texts[21].c_str());
      }
      return 1;
    }
    case mainmsg::kOpenOrderBar: OpenOrderBar(reinterpret_cast<OrderRequest*>(wParam), lParam == 1); return 1;
    case mainmsg::kCloseOrderBar: CloseOrderBar(); return 1;
    case mainmsg::kShowOrderBar: ShowOrderBar(); return 1;
    case mainmsg::kRestoreMargins: SetLayoutMargins(false); return 1;
    case mainmsg::kOrderMargins: SetLayoutMargins(true); return 1;
    case 0x4D6:
      // Busy requests nest and are counted. After two 0x4D6 and one 0x4D7 the count is 1 and the
      // window stays busy; only the second 0x4D7 turns it off.
      ++m_nBusyCount;
      m_bBusy = 1;
      if (CTQMainHandler* handler = GetMainHandler()) handler->SetBusy(TRUE);
      return 1;
    case 0x4D7:
      // The guard keeps a surplus 0x4D7 from driving the count below zero, which would make the
      // next 0x4D6 end at 0 instead of 1.
      if (m_nBusyCount > 0) --m_nBusyCount;
      if (m_nBusyCount == 0) {
        m_bBusy = 0;
        if (CTQMainHandler* handler = GetMainHandler()) handler->SetBusy(FALSE);
      }
      return 1;
    case 0x52B: {
      // The code text is owned and freed here; the handler in lParam is only borrowed.
      std::unique_ptr<CString> code(reinterpret_cast<CString*>(wParam));
      if (code) SendJumpPointList(*code, reinterpret_cast<CDuiHandler*>(lParam));
      return 1;
    }
    case 0x576:
      // The title is set at once, but the search is posted with the same pointer, so the text in
      // wParam must stay alive until that later message has been handled.
      if (CControlBase* target = state.codeControl; target && wParam)
        if (auto* font = dynamic_cast<CControlBaseFont*>(target))
          font->SetTitle(reinterpret_cast<const char16_t*>(wParam));
      PostMessage(mainmsg::kSearchCode, wParam, lParam);
      return 1;
    case 0x577: state.searchEdit = reinterpret_cast<CControlBase*>(wParam); return 1;
    case 0x578: state.codeControl = reinterpret_cast<CControlBase*>(wParam); return 1;
    case 0x579:
    case 0x57D:
      // Both messages take the same arguments and differ only in the last flag, true for 0x579.
      // The text is copied into a CString and not freed here.
      ShowQuotesDetail(reinterpret_cast<CControlBase*>(wParam),
                       lParam ? CString(reinterpret_cast<const char16_t*>(lParam)) : CString(), msg == 0x579);
      return 1;
    case 0x57A:
    case 0x57C:
      if (quote && quote->ControlFUZZYVIew)
        quote->ControlFUZZYVIew(reinterpret_cast<CDuiEdit*>(wParam), static_cast<int>(lParam), msg == 0x57A ? 1 : 3);
      return 1;
    case 0x57B:
      // Needs both modules with their exports; if either is absent, the message is still claimed
      // and nothing is handed over.
      if (quote && quote->GetAllStockProfile)
        if (const TradeModuleExports* trade = GetModuleHost().Trade(); trade && trade->SetAllStockProfile)
          trade->SetAllStockProfile(quote->GetAllStockProfile());
      return 1;
    case 0x57E:
    case 0x57F:
      StepEditPrice(reinterpret_cast<CControlBase*>(wParam),
                    lParam ? CString(reinterpret_cast<const char16_t*>(lParam)) : CString(), msg == 0x57E);
      return 1;
    case 0x583: OpenTradeQuery(wParam, lParam); return 1;
    // Claimed with no action, so the caller does not see it as unhandled.
    case 0x4B0: return 1;
    default: return 0;
  }
}
