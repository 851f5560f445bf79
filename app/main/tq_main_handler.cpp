/*
 * Turns the messages of the main window's named controls into actions: OnDuiMessage picks a branch
 * by control name and message number, and the helpers open menus, read or write skin settings, or
 * post requests to the window. Menus come back through the same path, since a chosen item arrives
 * as a message named "menuitem_mode." or "menuitem_split." plus a tail. Work that waits on the
 * network starts from a one-shot timer on another thread, which touches no handler member and
 * answers with window messages. A heap object sent with a posted message belongs to the receiver
 * once the post succeeds, and to the sender until then.
 */
#include "app/main/tq_main_handler.h"

#include <string>
#include <vector>

#include "api/patch_file_list.h"
#include "api/telegrams.h"
#include "app/handler_message_log.h"
#include "app/main/main_controls.h"
#include "app/main/main_links.h"
#include "app/main/main_state.h"
#include "app/main/toolbar_split.h"
#include "app/main/tq_main_dlg.h"
#include "app/module/module_host.h"
#include "dui/advanced/dui_menu.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/control_message.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_message_box.h"
#include "dui/core/dui_system.h"
#include "foundation/app_log.h"
#include "platform/base/ini.h"

namespace {

constexpr UINT kMsgClick = 2;
constexpr UINT kMsgLeftDown = 9;
// OnDuiMessage leaves this message out of the log; it is still dispatched like the others.
constexpr UINT kMsgUnlogged = 7;
constexpr UINT kCommandLineId = 100;
// The forwarded single-instance record carries the command line as wide
// text at this byte offset.
constexpr std::size_t kCommandLineOffset = 400;
constexpr UINT kSecondTimerId = 1147;
constexpr UINT kNewsTimerId = 1195;
constexpr int kSkinFileChars = 511;

// A null window counts as a failed post, so a caller that passes heap data learns through `posted`
// that it still owns it.
void PostToApp(HWND app, UINT message, WPARAM wParam, LPARAM lParam, bool* posted = nullptr) {
  const BOOL ok = app && ::PostMessageW(app, message, wParam, lParam);
  if (posted) *posted = ok;
}

// Hands a heap reply to the application's main window, or frees it when
// the post fails.
void PostReply(HWND app, UINT message, std::string* reply) {
  // After a successful post the reply must not be touched here: the receiver may already have
  // freed it on its own thread.
  bool posted = false;
  PostToApp(app, message, 0, reinterpret_cast<LPARAM>(reply), &posted);
  if (!posted) delete reply;
}

// The main window's current choices, marked in its menus (and in their
// sub-menus, which take the records over): the item of its window mode and
// the item of the split page its content panel shows.
std::vector<MenuItemOverride> CurrentChoiceMarks(CTQMainDlg* owner) {
  std::vector<MenuItemOverride> marks;
  if (!owner) return marks;
  // Lite is the fallback: a mode that is neither normal nor single line marks the lite item.
  const char16_t* mode = u"menuitem_mode.lite.mode";
  if (owner->GetWindowMode() == CTQMainDlg::kModeNormal) mode = u"menuitem_mode.normal.mode";
  else if (owner->GetWindowMode() == CTQMainDlg::kModeSingleLine) mode = u"menuitem_mode.single.line.mode";
  marks.push_back(MenuItemOverride{mode, CString(), 1, 0, 1});
  // Page 0 means no page to mark. Page 3, for example, marks "menuitem_split.3", the same name
  // that RunSplitCommand later takes apart.
  if (const int page = ShownSplitPage(owner)) {
    CString item;
    item.Format(u"menuitem_split.%d", page);
    marks.push_back(MenuItemOverride{item, CString(), 1, 0, 1});
  }
  return marks;
}

}  // namespace

void SaveMainLayout(CDlgBase* dialog) {
  if (!dialog) return;
  // A missing control gives a null cast and skips this half, while the split state below is still
  // handed on. The quote module and its export are both checked, as either can be absent.
  if (auto* panel = dynamic_cast<CDuiPanel*>(FindDialogControl(dialog, u"layout_full"))) {
    if (const QuoteModuleExports* quote = GetModuleHost().Quote(); quote && quote->SaveLayoutSetting)
      quote->SaveLayoutSetting(panel);
  }
  CToolbarSplit::SaveSplitState(FindDialogControl(dialog, u"toolbar.split"));
}

CTQMainHandler::CTQMainHandler(const CString& settingsPath, CTQMainDlg* owner)
    : m_pOwner(owner), m_strSettingsPath(settingsPath) {}

CTQMainHandler::~CTQMainHandler() = default;

void CTQMainHandler::OnInit() {
  DuiSystem* dui = DuiSystem::Instance();
  // The tray icon comes before the owner check, so it is set up even when the window is already
  // gone.
  dui->InitTray(this, u"", u"", u"");
  CTQMainDlg* owner = m_pOwner;
  if (!owner) return;
  auto* split = new CToolbarSplit;
  if (!dui->RegisterHandler(owner, split, u"toolbar.split", TRUE)) {
    // Without the toolbar the handler serves nothing; it is listed already.
    if (!dui->RemoveDuiHandler(split)) delete split;
  }
}

LRESULT CTQMainHandler::OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The base class sees each message first, and a nonzero answer from it ends the handling here,
  // before logging.
  if (const LRESULT handled = CDuiHandler::OnDuiMessage(uID, strName, uMsg, wParam, lParam)) return handled;
  if (uMsg != kMsgUnlogged) LogHandlerMessage(this, u"CKoPlexMain", uID, strName, uMsg, wParam, lParam);
  // The forwarded command line is recognised by its id alone, whatever name comes with it, so this
  // test stands ahead of the name tests.
  if (uID == kCommandLineId) {
    OnCommandLine(lParam);
    return 1;
  }
  if (strName == u"skin.wnd") return OnSkinSettings(uMsg, wParam, lParam);
  CTQMainDlg* owner = m_pOwner;
  if (strName == u"order.main.close" && uMsg == kMsgLeftDown) {
    // The press is consumed even when the bar is closed. When it is open, the margins message is
    // posted first so that it is also handled first, the same order as in ToggleOrderBar.
    if (MainState().orderBarOpen && owner) {
      owner->PostMessage(mainmsg::kRestoreMargins, 0, 0);
      owner->PostMessage(mainmsg::kCloseOrderBar, 0, 0);
    }
    return 1;
  }
  if (strName == u"statusbar_btn_order" && uMsg == kMsgLeftDown) {
    ToggleOrderBar();
    return 1;
  }
  if (strName == u"statusbar_btn_active" && uMsg == kMsgClick) return 1;
  if (strName == u"button.menu" && uMsg == kMsgClick) {
    ShowMainMenu(uID);
    return 1;
  }
  // The title bar's window-mode and page buttons: the main menu's two
  // lists on their own.
  if ((strName == u"dlg.mode.btn" || strName == u"dlg.split.btn") && uMsg == kMsgClick) {
    ShowTitleMenu(strName == u"dlg.mode.btn" ? u"menu_mode" : u"menu_split", strName);
    return 1;
  }
  // 14 is the length of "menuitem_mode." and 15 that of "menuitem_split."; a changed prefix needs
  // its count changed too, also in the Mid call of RunSplitCommand.
  if (strName.Left(14) == u"menuitem_mode." && uMsg == kMsgClick) {
    SwitchMode(strName);
    return 1;
  }
  if (strName.Left(15) == u"menuitem_split." && uMsg == kMsgClick)
    return RunSplitCommand(strName, uMsg, wParam, lParam);
  if (strName == u"Reconnect.TCPVRFGetAATree") {
    // Takes ownership of the caller's heap callback and frees an earlier one that has not run yet.
    // A null lParam leaves the earlier one waiting.
    if (lParam) m_pPendingCallback.reset(reinterpret_cast<ReloadDoneCallback*>(lParam));
    BackgroundRequest* request = NewBackgroundRequest();
    // The timer fires once after about 1 ms, which moves the blocking request off the UI thread. A
    // zero return means no timer was made and the callback will not run, so the request is freed
    // here; otherwise the callback frees it.
    if (!timeSetEvent(1, 1, &CTQMainHandler::ReloadProductTreesCallback, reinterpret_cast<DWORD_PTR>(request),
                      TIME_ONESHOT))
      delete request;
    return 1;
  }
  return 0;
}

void CTQMainHandler::OnCommandLine(LPARAM record) {
  CString text;
  // The record must reach past byte 400 and its text must end in a null character, because the
  // string is built from the bare pointer.
  if (record)
    text = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(record) + kCommandLineOffset);
  if (!text.IsEmpty()) {
    DuiMessageBox(nullptr, u"執行了Command Line參數:" + text, CString(), 0x40);
    return;
  }
  // An empty command line means the second start only wants the running window, which is brought
  // to the front.
  CDlgBase* main = DuiSystem::Instance()->GetDuiDialog(u"dlg_main");
  if (!main || !main->GetSafeHwnd()) return;
  ::SetForegroundWindow(main->m_hWnd);
  ::ShowWindow(main->m_hWnd, SW_SHOWNORMAL);
  ::ShowWindow(main->m_hWnd, SW_SHOW);
  ::BringWindowToTop(main->m_hWnd);
}

// Message 1 reads the background type into the int at wParam, 2 reads one value into the object at
// lParam, and 3 writes. For 2 and 3, wParam selects the value: 0 BkPicRes, 1 BkColor, 2 BkPicFile.
// The type behind lParam follows from that choice, so caller and handler must agree on it.
LRESULT CTQMainHandler::OnSkinSettings(UINT message, WPARAM wParam, LPARAM lParam) {
  const LPCWSTR path = m_strSettingsPath.GetString();
  switch (message) {
    case 1:
      if (wParam)
        *reinterpret_cast<int*>(wParam) = static_cast<int>(GetPrivateProfileIntW(u"Skin", u"BkType", 0, path));
      return 1;
    case 2:
      if (!lParam) return 0;
      if (wParam == 0) {
        *reinterpret_cast<UINT*>(lParam) = GetPrivateProfileIntW(u"Skin", u"BkPicRes", 0, path);
      } else if (wParam == 1) {
        *reinterpret_cast<UINT*>(lParam) = GetPrivateProfileIntW(u"Skin", u"BkColor", 0, path);
      } else if (wParam == 2) {
        // One character more than kSkinFileChars leaves room for the terminator; a path longer
        // than 511 characters is cut by the read.
        WCHAR buffer[kSkinFileChars + 1] = {};
        GetPrivateProfileStringW(u"Skin", u"BkPicFile", u"", buffer, kSkinFileChars + 1, path);
        *reinterpret_cast<CString*>(lParam) = buffer;
      } else {
        return 0;
      }
      return 1;
    case 3: {
      // The type is stored first, then the value that goes with it. With wParam 1 and lParam 255
      // the file gets BkType=1 and BkColor=255, while BkPicRes and BkPicFile keep their old
      // values, so switching back finds them.
      CString value;
      value.Format(u"%d", static_cast<int>(wParam));
      WritePrivateProfileStringW(u"Skin", u"BkType", value.GetString(), path);
      if (wParam == 0 || wParam == 1) {
        value.Format(u"%d", static_cast<int>(lParam));
        WritePrivateProfileStringW(u"Skin", wParam == 0 ? u"BkPicRes" : u"BkColor", value.GetString(), path);
      } else if (wParam == 2 && lParam) {
        // Here lParam points to a CString and is not a number. When it is null the type alone has
        // been stored.
        WritePrivateProfileStringW(u"Skin", u"BkPicFile", reinterpret_cast<const CString*>(lParam)->GetString(),
                                   path);
      }
      return 1;
    }
    default:
      return 0;
  }
}

void CTQMainHandler::ToggleOrderBar() {
  CTQMainDlg* owner = m_pOwner;
  if (!owner) return;
  if (MainState().orderBarOpen) {
    owner->PostMessage(mainmsg::kRestoreMargins, 0, 0);
    owner->PostMessage(mainmsg::kCloseOrderBar, 0, 0);
    return;
  }
  // The request travels as a pointer in wParam. It passes to the receiver when the post succeeds
  // and is deleted here when it fails.
  OrderRequest* request = NewOrderRequest();
  // Posted ahead of the open message, so the window handles the order margins before it opens the
  // bar.
  owner->PostMessage(mainmsg::kOrderMargins, 0, 0);
  // A closed bar is always opened (forced), busy or not.
  if (!owner->PostMessage(mainmsg::kOpenOrderBar, reinterpret_cast<WPARAM>(request), 1)) delete request;
}

void CTQMainHandler::SaveLayoutAndSplit() {
  // The owner is a weak reference and may be null by now; SaveMainLayout returns at once in that
  // case.
  CTQMainDlg* owner = m_pOwner;
  SaveMainLayout(owner);
}

void CTQMainHandler::ShowMainMenu(UINT controlId) {
  SaveLayoutAndSplit();
  CTQMainDlg* owner = m_pOwner;
  if (!owner) return;
  // The name is tried first and the id of the clicked control second. If neither finds a button,
  // the menu opens at the client area's top left corner.
  CControlBase* button = FindDialogControl(owner, u"button.menu");
  if (!button) button = DuiSystem::Instance()->GetControlById(owner, controlId);
  CPoint corner(0, 0);
  if (button) {
    const CRect rect = button->GetRect();
    corner = CPoint(rect.left, rect.bottom);
  }
  // The button's rectangle is in client coordinates, while the menu is placed in screen
  // coordinates.
  owner->ClientToScreen(&corner);
  auto* menu = new CDuiMenu(DuiSystem::Instance()->GetDefaultFont(u""), 14, 0);
  // The marks are set before loading, as the items they apply to are built from the XML.
  menu->SetItemOverrides(CurrentChoiceMarks(owner));
  // Loading can fail outright or leave no window; both end in deleting the menu. A menu that did
  // open outlives this method and is not deleted here.
  if (!menu->LoadXmlFile(u"menu_main", owner->m_hWnd, corner.x, corner.y, 0) || !menu->m_hWnd) {
    delete menu;
    return;
  }
  ::ShowWindow(menu->m_hWnd, SW_SHOW);
}

void CTQMainHandler::ShowTitleMenu(const CString& menuName, const CString& buttonName) {
  CTQMainDlg* owner = m_pOwner;
  CControlBase* button = owner ? FindDialogControl(owner, buttonName) : nullptr;
  if (!button) return;
  // Under the button's middle, as a button's own menu opens.
  const CRect rect = button->GetRect();
  // A button from 100 to 140 gives x = 100 + 40 / 2 = 120.
  CPoint corner(rect.left + rect.Width() / 2, rect.bottom);
  owner->ClientToScreen(&corner);
  auto* menu = new CDuiMenu(DuiSystem::Instance()->GetDefaultFont(u""), 14, 0);
  // Automatic closing stays off while the menu loads and goes on once its window exists, just
  // before it is shown.
  menu->SetAutoClose(FALSE);
  menu->SetOwnerControl(button);
  menu->SetItemOverrides(CurrentChoiceMarks(owner));
  if (!menu->LoadXmlFile(menuName, owner->m_hWnd, corner.x, corner.y, kDuiMenuCommandMessage) || !menu->m_hWnd) {
    // The link to the button set above is undone before the menu is deleted.
    menu->DetachOwner();
    delete menu;
    return;
  }
  menu->SetAutoClose(TRUE);
  ::ShowWindow(menu->m_hWnd, SW_SHOW);
}

void CTQMainHandler::SwitchMode(const CString& item) {
  CTQMainDlg* owner = m_pOwner;
  if (!owner) return;
  // Item names other than the two tested below select lite mode.
  int mode = CTQMainDlg::kModeLite;
  if (item == u"menuitem_mode.normal.mode") mode = CTQMainDlg::kModeNormal;
  else if (item == u"menuitem_mode.single.line.mode") mode = CTQMainDlg::kModeSingleLine;
  // The mode must be stored before the dialog ends, so that it is in place for whoever acts on the
  // dialog's end.
  owner->SetNextMode(mode);
  owner->EndDialog(IDOK);
}

LRESULT CTQMainHandler::RunSplitCommand(const CString& item, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CTQMainDlg* owner = m_pOwner;
  if (!owner) return 0;
  // The title bar's page button shows the page once it loaded
  // (ShowChosenPage).
  CString command;
  bool passButtonId = false;
  // Cuts off the prefix: "menuitem_split.3" leaves "3", and "menuitem_split.save" leaves "save".
  const CString tail = item.Mid(15);
  if (tail == u"custom" || tail == u"save") {
    command = u"toolbar.split." + tail;
    passButtonId = true;
  } else if (tail == u"reset") {
    command = u"toolbar.split.reset";
  } else {
    const int n = _wtoi(tail);
    // Writing the number back and comparing it rejects tails that _wtoi accepts loosely. "3x" and
    // "03" both parse as 3, but "3" differs from each, so they return 0.
    CString digits;
    digits.Format(u"%d", n);
    if (n < 1 || n > 10 || digits != tail) return 0;
    // Commands use two digits: 3 becomes "toolbar.split.03" and 10 becomes "toolbar.split.10".
    command.Format(u"toolbar.split.%02d", n);
  }
  CControlBase* splitButton = FindDialogControl(owner, u"dlg.split.btn");
  // Only the custom and save commands carry the page button's id; the others, or a missing button,
  // pass 0.
  const UINT id = passButtonId && splitButton ? splitButton->GetID() : 0;
  PassSplitCommand(FindDialogControl(owner, u"layout_full"), id, command, uMsg, wParam, lParam);
  return 1;
}

void CTQMainHandler::OnTimer(UINT uTimerID, const CString& strTimerName) {
  const QuoteModuleExports* quote = GetModuleHost().Quote();
  CTQMainDlg* owner = m_pOwner;
  // The first two timers keep running and forward each tick to the quote module. The three layout
  // timers are one-shot: each is killed on its first tick, even when the owner is gone, or it
  // would post its message again and again.
  if (strTimerName == u"WM_TIMER_SEC") {
    if (quote && quote->OnTimer) quote->OnTimer(kSecondTimerId);
  } else if (strTimerName == u"WM_TIMER_GET_LAST_NEWS") {
    if (quote && quote->OnTimer) quote->OnTimer(kNewsTimerId);
  } else if (strTimerName == u"RESTORE_FULL_LAYOUT") {
    if (owner) owner->PostMessage(mainmsg::kRestoreMargins, 0, 0);
    KillDuiTimer(uTimerID);
  } else if (strTimerName == u"CHANGE_FULL_LAYOUT") {
    if (owner) owner->PostMessage(mainmsg::kOrderMargins, 0, 0);
    KillDuiTimer(uTimerID);
  } else if (strTimerName == u"SHOW_ORDER_LAYOUT") {
    if (owner) owner->PostMessage(mainmsg::kShowOrderBar, 0, 0);
    KillDuiTimer(uTimerID);
  }
}

void CTQMainHandler::OnCloseCheck() { SaveLayoutAndSplit(); }

void CTQMainHandler::RunPendingCallback(bool success) {
  // Moving the callback out first empties the member, so a second call does nothing and the
  // callback itself may start a reload that stores a new one. The second test below matters
  // because calling an empty std::function throws.
  std::unique_ptr<ReloadDoneCallback> callback = std::move(m_pPendingCallback);
  if (callback && *callback) (*callback)(success);
}

// ---- background requests (multimedia-timer thread) ----

BackgroundRequest* CTQMainHandler::NewBackgroundRequest(CString text) {
  return new BackgroundRequest{AppMainWindowHandle(), std::move(text)};
}

void CALLBACK CTQMainHandler::GetWatchListCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  // Takes over the heap request, so it is freed on every way out of this thread's callback.
  std::unique_ptr<BackgroundRequest> request(reinterpret_cast<BackgroundRequest*>(user));
  const HWND app = request ? request->app : nullptr;
  auto* reply = new std::string;
  // The reply is posted whatever the call returns, so the receiver gets an answer for each
  // request.
  TCPGetSelfSelectedStocks(request ? request->text : CString(), *reply);
  PostReply(app, mainmsg::kWatchListReply, reply);
}

void CALLBACK CTQMainHandler::SetWatchListCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  std::unique_ptr<BackgroundRequest> request(reinterpret_cast<BackgroundRequest*>(user));
  const HWND app = request ? request->app : nullptr;
  auto* reply = new std::string;
  // A failed upload sends two messages: the text for the user first, then the saved reply that
  // also follows a success.
  if (!TCPSetSelfSelectedStocks(request ? request->text : CString(), *reply)) {
    auto* text = new CString(u"自選股上傳失敗!\n請確認您的網路是否正常，\n或稍後再進行編輯，謝謝!");
    bool posted = false;
    // This message carries its heap text in wParam, not lParam, so PostReply does not fit and the
    // ownership check is repeated here.
    PostToApp(app, 0x548, reinterpret_cast<WPARAM>(text), 0, &posted);
    if (!posted) delete text;
    MainLog(u"上傳自選股失敗 => 網路異常!", u'E');
  }
  PostReply(app, mainmsg::kWatchListSaved, reply);
}

void CALLBACK CTQMainHandler::ReloadProductTreesCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  const std::unique_ptr<BackgroundRequest> request(reinterpret_cast<BackgroundRequest*>(user));
  const HWND app = request ? request->app : nullptr;
  CString code, errorText;
  bool success = false;
  // The download is tried only when the tree request returns 0, and success needs both steps. An
  // unset download link counts as a failure.
  if (TCPGetTree(code, errorText) == 0) {
    const MainWindowLinks& links = GetMainWindowLinks();
    success = links.downloadProductTrees ? links.downloadProductTrees() : false;
  }
  // Sent, not posted: this thread waits until the window has handled the message, and only then
  // queues the next ones. The UI thread must not wait for this callback meanwhile, or both would
  // block.
  if (app) ::SendMessageW(app, mainmsg::kTreesReloaded, 0, 0);
  PostToApp(app, mainmsg::kProductTables, 0, 0);
  PostToApp(app, mainmsg::kTreesRefresh, 0, 0);
  // The line tells the download's outcome.
  MainLog(success ? CString(u"更新多筆下單商品成功") : CString(u"更新多筆下單商品失敗"), u'M');
  // Posted last, so the product table and refresh messages are ahead of it in the queue when the
  // waiting callback is told the result.
  PostToApp(app, mainmsg::kReloadDone, success ? 1 : 0, 0);
}
