// The main window's application-message dispatcher: the messages it
// handles itself (first table), then the fall-through chain to the quote
// module, the trading module, the view messages and the dialog base.
// Carried heap objects are freed here exactly once, and never a null one.
#include <memory>
#include <string>

#include "api/patch_file_list.h"
#include "api/server_lists.h"
#include "api/telegrams.h"
#include "app/main/main_clock.h"
#include "app/main/main_links.h"
#include "app/main/main_messages.h"
#include "app/main/main_state.h"
#include "app/main/tq_main_dlg.h"
#include "app/main/tq_main_handler.h"
#include "app/module/module_host.h"
#include "api/check_connect.h"
#include "api/local_environment.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dui_message_box.h"
#include "dui/core/dui_system.h"
#include "foundation/address_mask.h"
#include "foundation/vrf_record.h"
#include "platform/base/ini.h"
#include "platform/base/mmtimer.h"
#include "platform/com/unknown.h"

namespace {

// Callers free their payload as soon as this returns, so a handler that needs the data later must
// copy it.
void SendDui(const CString& name, WPARAM wParam, LPARAM lParam) {
  DuiSystem::Instance()->CallDuiHandler(0, name, 0, wParam, lParam);
}

// Frees what the sender allocated, after the handlers have seen it.
template <typename W, typename L>
void SendDuiAndFree(const CString& name, WPARAM wParam, LPARAM lParam) {
  // W and L have to name the types the sender allocated with new, since the deletes run those
  // types' destructors.
  SendDui(name, wParam, lParam);
  delete reinterpret_cast<W*>(wParam);
  delete reinterpret_cast<L*>(lParam);
}

// Takes over the sender's heap std::string and writes through references into the connection
// record, so 0x507 and 0x508 can share it. A null address is masked as an empty text. The record
// is passed on last, once both fields are set.
void StoreMaskedState(int& reachable, CString& text, WPARAM state, LPARAM address) {
  std::unique_ptr<std::string> narrow(reinterpret_cast<std::string*>(address));
  reachable = static_cast<int>(state);
  text = u"(" + MaskAddressToSecondDot(narrow ? CString(narrow->c_str()) : CString()) + u")";
  PassMainConnectionRecord();
}

// `context`: the sender's heap CString (the request's text), freed here.
void RunWatchListRequest(LPTIMECALLBACK callback, WPARAM context) {
  const std::unique_ptr<CString> text(reinterpret_cast<CString*>(context));
  BackgroundRequest* request = CTQMainHandler::NewBackgroundRequest(text ? *text : CString());
  // The one-shot timer runs the callback after a millisecond, off the UI thread, and the request
  // goes with it. A return of 0 means no callback will come, so the request is freed here.
  if (!timeSetEvent(1, 1, callback, reinterpret_cast<DWORD_PTR>(request), TIME_ONESHOT)) delete request;
}

}  // namespace

// Messages are sorted by number. kMsgClearTimeReload is 0x8336 and so lies above WM_USER; it is
// tested first and reaches neither the table nor the modules. Those below WM_USER go straight to
// the base class, and the rest try the table before the fall-through chain.
LRESULT CTQMainDlg::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgClearTimeReload) {
    // No completion callback goes along here, unlike the reload that the user confirms in
    // AskProductReload.
    if (const auto& reload = GetMainWindowLinks().reloadProducts) reload(nullptr);
    return 1;
  }
  if (msg < WM_USER) return CTQDlg::DefWindowProc(msg, wParam, lParam);
  LRESULT result = 1;
  if (HandleOwnAppMessage(msg, wParam, lParam, result)) return result;
  return FallThrough(msg, wParam, lParam);
}

// The first non-zero answer ends the chain, so what the quote module takes does not reach the
// trading module or the views. A module that is not loaded, or exports no window procedure, is
// passed over.
LRESULT CTQMainDlg::FallThrough(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (const QuoteModuleExports* quote = GetModuleHost().Quote(); quote && quote->DefWindowProc)
    if (quote->DefWindowProc(msg, wParam, lParam)) return 1;
  if (const TradeModuleExports* trade = GetModuleHost().Trade(); trade && trade->DefWindowProc)
    if (trade->DefWindowProc(msg, wParam, lParam)) return 1;
  if (HandleViewMessage(msg, wParam, lParam)) return 1;
  return CTQDlg::DefWindowProc(msg, wParam, lParam);
}

// Returns true when the message is finished here, with `result` as the answer; false sends it on
// to FallThrough. The answer is 1 unless a case replaces it. Many cases take over heap objects
// from their parameters, so the parameter types in each case must match what the sender allocated.
bool CTQMainDlg::HandleOwnAppMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const QuoteModuleExports* quote = GetModuleHost().Quote();
  const TradeModuleExports* trade = GetModuleHost().Trade();
  checkconnect::_checkConnect& record = MainConnectionRecord();
  result = 1;
  switch (msg) {
    case 0x488:
    case 0x4DD:
      // Both modules see these, whatever the first answers.
      if (quote && quote->DefWindowProc) quote->DefWindowProc(msg, wParam, lParam);
      if (trade && trade->DefWindowProc) trade->DefWindowProc(msg, wParam, lParam);
      return true;
    case 0x4A0:
      SendDui(u"AddPatchNode", wParam, lParam);
      // The handlers only read the text; it goes once the broadcast returned.
      delete reinterpret_cast<CString*>(wParam);
      return true;
    case 0x4A7: SendDui(u"EndPatchNode", wParam, lParam); return true;
    case 0x4A4:
      // lParam carries a heap callback. With no handler to receive it, it is deleted here.
      if (CTQMainHandler* handler = GetMainHandler())
        handler->OnDuiMessage(0, u"Reconnect.TCPVRFGetAATree", 0, 0, lParam);
      else
        delete reinterpret_cast<ReloadDoneCallback*>(lParam);
      return true;
    case 0x4B7: {
      const auto* code = reinterpret_cast<const char16_t*>(wParam);
      if (CControlBase* edit = MainState().searchEdit; edit && code) {
        if (auto* font = dynamic_cast<CControlBaseFont*>(edit)) font->SetTitle(code);
        edit->SetFocus(TRUE);
      }
      // The same pointer travels on in a posted message and is read after this case has returned,
      // so the text has to outlive it; it is not freed here.
      PostMessage(mainmsg::kSearchCode, wParam, lParam);
      // A quotes-detail window still open runs its own modal loop in ShowQuotesDetail; ending it
      // lets that call return.
      if (CDlgBase* detail = DuiSystem::Instance()->GetDuiDialog(u"dlg_quotesdetail"))
        if (detail->GetSafeHwnd()) detail->EndDialog(IDCANCEL);
      return true;
    }
    case 0x4FA: {
      // The list is the sender's and is filled in place, so it has to live until the message
      // returns. Without the trading module it is left as it was, not cleared.
      auto* list = reinterpret_cast<AccountSummaryList*>(wParam);
      if (!trade || !trade->GetAccount || !list) return true;
      list->clear();
      std::vector<CUserDetailInfo> accounts;
      trade->GetAccount(accounts);
      for (const CUserDetailInfo& account : accounts) {
        // Accounts of types other than S and F are left out.
        if (account.type != "S" && account.type != "F") continue;
        // This field order is a contract with 0x4FB, which picks fields by index: 1 is the broker
        // id, 2 the account id and 4 the user id.
        list->push_back(AccountSummary{{account.type, account.brokerId, account.accountId, account.accountName,
                                        account.userId, account.category}});
      }
      return true;
    }
    case 0x4FB: {
      // The record is the receiver's whether or not the module is loaded.
      std::unique_ptr<AccountSummary> summary(reinterpret_cast<AccountSummary*>(wParam));
      if (trade && trade->SendInventoryStock && summary)
        trade->SendInventoryStock(summary->fields[1], summary->fields[2], summary->fields[4],
                                  reinterpret_cast<HWND>(lParam));
      return true;
    }
    // Relays wParam under another number to the window named in lParam; being posted, it does not
    // make the sender wait.
    case 0x582: ::PostMessageW(reinterpret_cast<HWND>(lParam), 0x4FC, wParam, 0); return true;
    case 0x4FE:
      // Raised before the restart link is called, so code run by the link already sees it.
      MainState().restartRequested = true;
      if (const auto& restart = GetMainWindowLinks().requestRestart) restart();
      return true;
    case 0x4FF: OpenMemberCentre(); return true;
    case 0x511: Relogin(); return true;
    case 0x500: OnErrorBox(); return true;
    case 0x505: RunWatchListRequest(&CTQMainHandler::GetWatchListCallback, wParam); return true;
    case 0x506: RunWatchListRequest(&CTQMainHandler::SetWatchListCallback, wParam); return true;
    case 0x507: StoreMaskedState(record.aiReachable, record.aiServerText, wParam, lParam); return true;
    case 0x508: StoreMaskedState(record.qdxReachable, record.qdxServerText, wParam, lParam); return true;
    case 0x509: UpdateQuoteServer(wParam, lParam); return true;
    case 0x56D:
    case 0x58F: {
      std::unique_ptr<CString> address(reinterpret_cast<CString*>(wParam));
      // Has to be set before the call below, which ends by passing the whole record on. 0x58F
      // differs from 0x56D in that a successful connection is also broadcast to the trade-query
      // handlers.
      record.tradeReachable = static_cast<int>(lParam);
      UpdateTradeHostStatus(address ? *address : CString(), static_cast<BOOL>(lParam), msg == 0x58F);
      return true;
    }
    case kMsgServerTime:
      // The text is read in place and stays the sender's. One that ApplyServerTimeText refuses is
      // still answered with 1.
      if (const auto* text = reinterpret_cast<const CString*>(wParam)) ApplyServerTimeText(*text);
      return true;
    case kMsgAskServerTime:
      // The time goes back through the sender's variable, not through the result, so that variable
      // must live until the message returns.
      if (auto* slot = reinterpret_cast<std::int64_t*>(wParam)) *slot = CurrentServerTime();
      return true;
    case 0x525: RunPreparedDialog(wParam, lParam); return true;
    case 0x528: ChooseWatchListPlatform(); return true;
    case 0x529: SendDui(u"tp.login.addacc.refresh", wParam, lParam); return true;
    case 0x53A: {
      const auto text = reinterpret_cast<BSTR>(wParam);
      if (trade && trade->GetAccount && trade->SendCloudDown) {
        std::vector<CUserDetailInfo> accounts;
        trade->GetAccount(accounts);
        trade->SendCloudDown(accounts, CString(text ? text : u""), reinterpret_cast<HWND>(lParam));
      }
      // A BSTR comes from the COM string allocator and needs SysFreeString, not delete. It is
      // freed even when the trading module is missing.
      if (text) SysFreeString(text);
      return true;
    }
    case 0x535:
      // The question is asked first and the message then goes down the chain, whatever the user
      // answered.
      AskProductReload();
      result = FallThrough(msg, wParam, lParam);
      return true;
    case 0x518: SendDuiAndFree<CString, std::string>(u"tp.html.callback.response", wParam, lParam); return true;
    case 0x524: SendDuiAndFree<CString, std::string>(u"tp.email.callback.response", wParam, lParam); return true;
    case 0x519:
      SendDuiAndFree<MainMessageRecord, std::string>(u"tp.query.callback.response", wParam, lParam);
      return true;
    case 0x51A:
      SendDuiAndFree<CString, std::string>(u"tp.query.callback.response.msg", wParam, lParam);
      return true;
    case 0x51B:
      SendDuiAndFree<CString, std::string>(u"tp.subscript.callback.refresh", wParam, lParam);
      return true;
    case 0x553:
      // wParam is an array made with new[], hence the delete[]; zero stands for a failed request
      // and is broadcast as one.
      if (wParam) {
        SendDui(u"tp.other.callback.ok", wParam, 0);
        delete[] reinterpret_cast<std::string*>(wParam);
      } else {
        SendDui(u"tp.callback.failed", 0, 0);
      }
      return true;
    case 0x559:
      // The same scheme as 0x553, but with a single record, so plain delete.
      if (wParam) {
        SendDui(u"tp.callback.ok", wParam, 0);
        delete reinterpret_cast<MainMessageRecord*>(wParam);
      } else {
        SendDui(u"tp.callback.failed", 0, 0);
      }
      return true;
    case 0x55A: SendDuiAndFree<CString, CString>(u"tp.maindlg.W1801.callback.response", wParam, lParam); return true;
    case 0x55C: {
      SendDui(u"called.AverageCost.sign", wParam, lParam);
      if (const auto text = reinterpret_cast<BSTR>(wParam)) SysFreeString(text);
      return true;
    }
    case 0x56B: SendDui(u"requery.report.history", 0, 0); return true;
    case 0x569: SendDui(u"sys.flash.order.update", 0, 0); return true;
    case 0x566:
      // A null record is dropped silently here, with no failure broadcast.
      if (wParam) {
        SendDui(u"gw.wtmsg.response", wParam, 0);
        delete reinterpret_cast<MainMessageRecord*>(wParam);
      }
      return true;
    case 0x586: SendDui(u"tp.addlogin.ca.check", wParam, lParam); return true;
    case 0x587: SendDui(u"ce.addlogin.ca.check", wParam, lParam); return true;
    case 0x588: SendDui(u"called.stock.account", wParam, lParam); return true;
    case 0x58C: SendDui(u"called.stock.account.apply", wParam, lParam); return true;
    case 0x58D: {
      // The period arrives as a heap int and is freed here. The timer's id goes back through
      // wParam, and is 0 when no period came.
      std::unique_ptr<int> period(reinterpret_cast<int*>(lParam));
      const UINT id = period ? AddDuiTimer(static_cast<UINT>(*period), u"FF_TRADE_TOAST_TIMER", 1) : 0;
      if (auto* slot = reinterpret_cast<UINT*>(wParam)) *slot = id;
      return true;
    }
    case mainmsg::kOrderRequest:
      // The order request is the modules' once one of them takes it; a
      // request nobody took is freed here.
      result = FallThrough(msg, wParam, lParam);
      if (!result) delete reinterpret_cast<OrderRequest*>(wParam);
      return true;
    case 0x544:
      if (CTQMainHandler* handler = GetMainHandler()) handler->RunPendingCallback(wParam != 0);
      return true;
    case 0x552: ::PostMessageW(AppMainWindowHandle(), 0x4F5, 0, 0); return true;
    case 0x554:
      // DispatchTelegram owns the record from here.
      if (lParam && !timeSetEvent(1, 1, &DispatchTelegram, static_cast<DWORD_PTR>(lParam), TIME_ONESHOT))
        delete reinterpret_cast<SVRFTCPMessageInfo*>(lParam);
      // lParam goes on as 0 because the telegram may already have been handled and freed on the
      // timer's thread.
      result = FallThrough(msg, wParam, 0);
      return true;
    case 0x558:
      // The dialogs are told before the modules and views see the message.
      DuiSystem::Instance()->BroadcastToDialogs();
      result = FallThrough(msg, wParam, lParam);
      return true;
    case 0x555: {
      // The request is freed even when no panel was named to load the file.
      std::unique_ptr<PanelFileRequest> request(reinterpret_cast<PanelFileRequest*>(lParam));
      if (auto* panel = reinterpret_cast<CControlBase*>(wParam); panel && request)
        panel->LoadXmlFile(request->file, request->mode);
      return true;
    }
    case 0x557:
      if (auto* handler = reinterpret_cast<CDuiHandler*>(wParam))
        handler->OnDuiMessage(0, u"marketdynamics.open.ranking", 0, 0, lParam);
      return true;
    case 0x55B: {
      const auto* box = reinterpret_cast<const MessageBoxRecord*>(wParam);
      // The answer is the message box's own result, so the message has to be sent for the sender
      // to get it; a null record answers 0.
      result = box ? DuiMessageBox(box->owner, box->text, box->caption, box->type, box->width, box->height) : 0;
      return true;
    }
    case 0x55D: ::PostMessageW(reinterpret_cast<HWND>(lParam), 0x55E, wParam, 0); return true;
    case 0x56E: {
      std::unique_ptr<CString> text(reinterpret_cast<CString*>(lParam));
      DuiMessageBox(reinterpret_cast<CDuiObject*>(wParam), text ? *text : CString(), u"訊息通知", 0x10);
      return true;
    }
    default: return false;
  }
}

void CTQMainDlg::UpdateQuoteServer(WPARAM connected, LPARAM index) {
  VRF::_VRF& platform = PlatformRecord();
  // The index comes from a message parameter, so it is checked before it is stored or used. With
  // three servers, 0 to 2 pass; anything else is logged and changes nothing.
  if (index < 0 || index >= platform.quoteServers.GetSize()) {
    CString line;
    line.Format(u"更新mosa斷連線狀態: index %d is outside the server list", static_cast<int>(index));
    MainLog(line, u'E');
    return;
  }
  platform.selectedQuoteServer = static_cast<std::int32_t>(index);
  const auto& server = platform.quoteServers[static_cast<INT_PTR>(index)];
  CString address;
  address.Format(u"%s:%d", server.host.GetString(), static_cast<int>(server.port));
  // Both the record and the log line get this masked text, not the full address.
  const CString masked = MaskAddressForLog(address);
  checkconnect::_checkConnect& record = MainConnectionRecord();
  record.quoteServerText = u"(" + masked + u")";
  record.quoteReachable = static_cast<int>(connected);
  PassMainConnectionRecord();
  CString line;
  line.Format(u"更新mosa斷連線狀態 IPPort=%s, connect=%d", masked.GetString(), static_cast<int>(connected));
  MainLog(line, u'E');
}

// Both messages are posted, so they run after the current handler has returned, and the queue
// keeps their order: the relogin request is seen before the close.
void CTQMainDlg::Relogin() {
  PostMessage(mainmsg::kRelogin, 0, 0);
  PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CTQMainDlg::OnErrorBox() {
  DuiSystem* dui = DuiSystem::Instance();
  // Modal: the code below runs once the user has closed the box. A login dialog still open is
  // ended first, whatever the answer; then 1 leads to a relogin and any other answer ends the main
  // window.
  const INT_PTR answer = dui->ShowDuiDialog(u"dlg_ErrMsgBox", this, CString(), TRUE, 0);
  if (CDlgBase* login = dui->GetDuiDialog(u"dlg_login_new"); login && login->GetSafeHwnd()) login->EndDialog(IDNO);
  if (answer == 1) Relogin();
  else EndDialog(IDNO);
}

// Takes over both objects, each of which may be null. The handler goes after the dialog, since the
// dialog can call it until DoModal has returned.
void CTQMainDlg::RunPreparedDialog(WPARAM dialogParam, LPARAM handlerParam) {
  auto* dialog = reinterpret_cast<CDlgBase*>(dialogParam);
  auto* handler = reinterpret_cast<CDuiHandler*>(handlerParam);
  DuiSystem* dui = DuiSystem::Instance();
  if (dialog) {
    dialog->DoModal();
    // An object that DuiSystem did not have registered is deleted here, and one it removed is left
    // alone, so neither is freed twice.
    if (!dui->RemoveDuiDialog(dialog)) delete dialog;
  }
  if (handler && !dui->RemoveDuiHandler(handler)) delete handler;
}

void CTQMainDlg::ChooseWatchListPlatform() {
  const TradeModuleExports* trade = GetModuleHost().Trade();
  // A GetCAExpired answer of -1 or less ends the matter before anything is asked.
  if (!trade || !trade->GetCAExpired || trade->GetCAExpired() <= -1) return;
  if (!DuiSystem::IsSwitchOn(u"SelfSelectedPlatformSync")) return;
  const CString settings = HomeFilePath(u"USER\\SET\\USER_SET.Ini");
  // -1 is the default for a missing key and so means that no platform was chosen yet. It is read
  // again after the dialog, as the choice comes back through the file.
  auto read = [&] { return static_cast<int>(GetPrivateProfileIntW(u"SYS", u"SETTING_SELF_PLATFORM", -1, settings)); };
  if (read() != -1) return;
  DuiSystem::Instance()->ShowDuiDialog(u"Win_SelfSysPlatform", this, CString(), TRUE, 0);
  const int chosen = read();
  // 1 stands for PC, the value the cancel path below also writes, and needs no relogin.
  if (chosen == 1) return;
  if (DuiMessageBox(nullptr,
                    u"提醒您！\n更換自選股同步平台需重新登入，\n按下「確定」後會進行重登；\n按下「取消」保持原設定:PC。",
                    u"訊息通知", MB_OKCANCEL) == IDOK) {
    CString platform = u"PC";
    // 0 is logged as IPHONE and 2 as ANDROID; the file already holds the choice, so nothing is
    // written before the relogin.
    if (chosen == 0) platform = u"IPHONE";
    else if (chosen == 2) platform = u"ANDROID";
    MainLog(u"自選平台選定PlatForm = " + platform, u'E', true);
    Relogin();
    return;
  }
  // Storing 1 also keeps the question from coming back, since the next call no longer reads -1.
  WritePrivateProfileStringW(u"SYS", u"SETTING_SELF_PLATFORM", u"1", settings.GetString());
  MainLog(u"自選平台還原PlatForm = PC", u'E', true);
}

void CTQMainDlg::AskProductReload() {
  // Flag and timestamp are set before the question, so both stay when the user cancels; the answer
  // decides only on the immediate reload.
  MainState().productReloadPending = true;
  WriteAATreeTimestamp(u"00000000000000");
  if (DuiMessageBox(nullptr, u"是否要重新下載報價商品檔?\n按下[確認]會短暫斷線\n花費數秒鐘進行商品重載。", u"訊息",
                    MB_OKCANCEL) != IDOK)
    return;
  MainLog(u"使用者按下「重載商品資訊」", u'M');
  const MainWindowLinks& links = GetMainWindowLinks();
  if (links.reloadProducts) links.reloadProducts(links.productReloadDone);
}
