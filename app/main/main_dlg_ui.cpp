// The main window's own parts: the trade-host status, the system bar's
// overflow, the lite window's slide-out, the quotes-detail window, the
// order bar, the member centre, price steps and the trade-query windows.
// Missing controls skip their part.
#include <memory>
#include <vector>

#include "api/check_connect.h"
#include "app/main/main_controls.h"
#include "app/main/main_links.h"
#include "app/main/main_state.h"
#include "app/main/product_codes.h"
#include "app/main/tq_main_dlg.h"
#include "app/member/member_centre_handler.h"
#include "app/module/module_host.h"
#include "app/views/dialog_price.h"
#include "dui/advanced/dui_layout.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dui_system.h"
#include "foundation/connect_environment.h"
#include "foundation/singleton_manager.h"
#include "platform/base/threads.h"
#include "platform/user/screens.h"
#include "platform/user/window.h"

namespace {

// ShowQuotesDetail works out the window's place before the window exists, so the sizes are fixed
// here and not measured.
constexpr int kDetailHeight = 420;
constexpr int kStockDetailWidth = 800;
constexpr int kFoDetailWidth = 404;
// Space between the last button that fits and the "more" button.
constexpr int kMoreGap = 5;

// The last two groups of "a.b.c.d:port": "c.d".
CString LastTwoGroups(const CString& address) {
  // A text with fewer dots is cut as far as its dots go: "b.c:1" gives "c".
  CString rest = address;
  for (int i = 0; i < 2; ++i) {
    const int dot = rest.Find(u'.');
    if (dot < 0) break;
    rest = rest.Mid(dot + 1);
  }
  const int colon = rest.Find(u':');
  return colon >= 0 ? rest.Left(colon) : rest;
}

// The items of a position text, split at its commas.
std::vector<CString> PositionItems(const CString& pos) {
  // Starting with one item means an empty text gives one empty item, and "a," gives two. Blanks
  // are kept as they are.
  std::vector<CString> items(1);
  for (int i = 0; i < pos.GetLength(); ++i) {
    if (pos[i] == u',') items.emplace_back();
    else items.back() += pos[i];
  }
  return items;
}

// `pos`, four position items, with its bottom edge at the top edge of a
// sibling placed by `below`, so that it ends where the sibling begins; `pos`
// itself when either text has other than its edges.
CString PositionEndingAtTopOf(const CString& pos, const CString& below) {
  const std::vector<CString> items = PositionItems(pos);
  const std::vector<CString> sibling = PositionItems(below);
  if (items.size() != 4 || sibling.size() < 2) return pos;
  // The sibling's second item, its top, replaces the bottom of `pos`: "0,30,-0,-0" over
  // "0,-200,-0,-0" becomes "0,30,-0,-200".
  return items[0] + u"," + items[1] + u"," + items[2] + u"," + sibling[1];
}

// The first character stays; every later one up to the second '.' that is
// not a '.' becomes '*'.
CString MaskKeepingFirst(const CString& address) {
  // "abc.de.f.g" becomes "a**.**.f.g". A text without a second dot is masked to its end.
  CString masked = address;
  int dots = 0;
  for (int i = 0; i < masked.GetLength(); ++i) {
    if (masked[i] == u'.') {
      if (++dots == 2) break;
      continue;
    }
    if (i > 0) masked.SetAt(i, u'*');
  }
  return masked;
}

// Accepts null, so the result of FindDialogControl can be passed straight in.
void Show(CControlBase* control, BOOL visible) {
  if (control) control->SetVisible(visible);
}

}  // namespace

// Writes the status line and the connection record. For a dotted address the two show different
// parts: the window gets the last two groups, the record the first character with the rest of the
// first two groups masked.
void CTQMainDlg::UpdateTradeHostStatus(const CString& address, BOOL connected, BOOL notify) {
  const CString where = u"(" + LastTwoGroups(address) + u")";
  CControlBase* text = FindDialogControl(this, u"status.text");
  CControlBase* back = FindDialogControl(this, u"status.bk");
  CString status;
  if (connected) {
    status = u"交帳主機連線成功";
    Show(back, FALSE);
    // Sent for a connection that came up and when the caller asked for it, which is the case for
    // 0x58F.
    if (notify) DuiSystem::Instance()->CallDuiHandler(0, u"TradeQuery.Update", 0, 0, 0);
  } else {
    status = u"交帳主機連線異常";
    Show(back, TRUE);
  }
  CString mark;
  // The environment service may throw; the status is then shown without a mark.
  try {
    mark = GetService<CConnectEnvironment>()->GetEnvironmentMark();
  } catch (const std::exception&) {
    mark.Empty();
  }
  // The colour tags show the mark and the address in red and the status in white; without a mark
  // the text carries no tags.
  const CString shown =
      mark.IsEmpty() ? status + where : u"<#EF0000>" + mark + u" <#FFFFFF>" + status + u"<#EF0000>" + where;
  if (text) {
    SetControlTitle(text, shown);
    text->UpdateControl(TRUE);
  }
  MainConnectionRecord().tradeServerText = MaskKeepingFirst(address);
  PassMainConnectionRecord();
}

// Hides the buttons that run past the panel's right edge and offers them in the menu of a "more"
// button instead. That button is made on the first call and reused through m_pMoreButton;
// visibility, place and menu are worked out afresh each time.
void CTQMainDlg::LayoutSystemBar() {
  CControlBase* panel = FindDialogControl(this, u"systembar.pannel");
  if (!panel) return;
  CControlBase* more = m_pMoreButton;
  if (!more) {
    more = panel->CreateChildControl(u"textbtn");
    if (!more) return;
    more->SetAttribute(u"name", u"systembar_more", TRUE);
    more->SetAttribute(u"title", u"更多", TRUE);
    more->SetAttribute(u"crtext", u"A3AEB2", TRUE);
    more->SetAttribute(u"font", u"big-16", TRUE);
    // Made hidden; it appears below once something overflows.
    more->SetAttribute(u"show", u"0", TRUE);
    panel->AddControl(more);
    m_pMoreButton = more;
  }
  struct Overflow {
    CString title, name, action;
  };
  std::vector<Overflow> overflow;
  const CRect area = panel->GetRect();
  int lastVisibleRight = area.left;
  bool hiding = false;
  for (CControlBase* child : DuiWeakSnapshot(panel->GetControls())) {
    // The "more" button sits in the same panel and has to be skipped, or it could end up as an
    // entry in its own menu.
    if (!child || child == more) continue;
    if (!child->MatchClassName(u"textbtn") && !child->MatchClassName(u"imgbtn")) continue;
    auto* font = dynamic_cast<CControlBaseFont*>(child);
    if (child->GetName() == u"systembar_youtube" && font && font->GetTitle().IsEmpty())
      font->SetTitle(u"影音頻道");
    const CRect rect = child->GetRect();
    // Stays set once a button passes the edge, so every later button goes to the menu too, even
    // one that would fit, and the menu continues the bar in the panel's order.
    if (!hiding && rect.right > area.right) hiding = true;
    if (hiding) {
      child->SetVisible(FALSE);
      overflow.push_back({font ? font->GetTitle() : CString(), child->GetName(), child->GetAction()});
    } else {
      child->SetVisible(TRUE);
      lastVisibleRight = rect.right;
    }
  }
  // Cleared before the early return, so no old menu is left when everything fits again.
  m_strMoreMenuXml.Empty();
  if (overflow.empty()) {
    more->SetVisible(FALSE);
    return;
  }
  // Positions count from the panel's left edge. With the panel at 100 and the last visible button
  // ending at 400, the button goes from 305 to 377. With none visible, it starts at the gap, 5.
  const int left = lastVisibleRight - area.left + kMoreGap;
  CString pos;
  if (m_nWindowMode == kModeNormal) {
    pos.Format(u"%d,0,%d,25", left, left + 72);
    more->SetAttribute(u"font", u"big-18", FALSE);
  } else {
    pos.Format(u"%d,0,%d,-0", left, left + 72);
    more->SetAttribute(u"font", u"big-16", FALSE);
  }
  more->SetPosition(pos, FALSE);
  more->SetVisible(TRUE);
  CString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n";
  xml += u"<menu title=\"Menu\" width=\"150\" item-height=\"25\" framesize=\"30\" left=\"30\" frame-width=\"0\" "
         u"img-popuparrow=\"skin:IDB_ICON_ARROW\" >\n";
  for (const Overflow& entry : overflow) {
    CString item;
    // An action "menu:x" becomes an item with the menu x nested in it; Mid(5) drops the prefix. An
    // item without an action is marked with taskmsg instead.
    if (entry.action.Left(5) == u"menu:") {
      item.Format(u"<menuitem name=\"%s\" title=\"%s\" >\n", entry.name.GetString(), entry.title.GetString());
      CString sub;
      sub.Format(u"<menuitem menu=\"%s\" />\n", entry.action.Mid(5).GetString());
      item += sub + u"</menuitem>\n";
    } else if (entry.action.IsEmpty()) {
      item.Format(u"<menuitem name=\"%s\" title=\"%s\" taskmsg=\"1\" />\n", entry.name.GetString(),
                  entry.title.GetString());
    } else {
      item.Format(u"<menuitem name=\"%s\" title=\"%s\" action=\"%s\" />\n", entry.name.GetString(),
                  entry.title.GetString(), entry.action.GetString());
    }
    xml += item;
  }
  xml += u"</menu>\n";
  m_strMoreMenuXml = xml;
  more->SetAttribute(u"menu", xml, FALSE);
}

// Widens the narrow lite window to the dialog's full width, against the right edge of its monitor.
void CTQMainDlg::SlideOutLite() {
  CRect window;
  ::GetWindowRect(m_hWnd, &window);
  const int fullWidth = GetDialogSize().cx;
  // Already out at full width, so a repeated call does nothing.
  if (window.Width() >= fullWidth) return;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
  // With a work area ending at 1920 and a width of 1200, the window starts at 720.
  const int x = info.rcWork.right - fullWidth;
  const HWND foreground = ::GetForegroundWindow();
  const DWORD foreignThread = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
  const DWORD ownThread = ::GetCurrentThreadId();
  // Windows may refuse SetForegroundWindow to a thread that does not own the foreground. Sharing
  // input state with the foreground thread gets round that, and the same test guards the
  // detaching, so the two calls stay paired.
  if (foreignThread && foreignThread != ownThread) ::AttachThreadInput(ownThread, foreignThread, TRUE);
  ::SetForegroundWindow(m_hWnd);
  if (foreignThread && foreignThread != ownThread) ::AttachThreadInput(ownThread, foreignThread, FALSE);
  ShowWindow(SW_SHOWNORMAL);
  ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, x, 0, fullWidth, window.Height(), 0);
  ::SetActiveWindow(m_hWnd);
  for (const char16_t* name : {u"button.close", u"button.max.lite", u"button.min", u"button.skin", u"dlg.mode.btn",
                               u"layout_lite", u"title"})
    Show(FindDialogControl(this, name), TRUE);
  Show(FindDialogControl(this, u"expand.lite.popup"), FALSE);
}

// Opens the detail window beside `anchor` and returns once it is closed. The stock and the
// futures/options variants differ in dialog name and width.
void CTQMainDlg::ShowQuotesDetail(CControlBase* anchor, const CString& code, bool securities) {
  if (!anchor) return;
  m_pQuotesAnchor = anchor;
  const char16_t* name = securities ? u"dlg_quotesdetail" : u"dlg_fo_quotesdetail";
  const int width = securities ? kStockDetailWidth : kFoDetailWidth;
  CDlgBase* owner = anchor->GetParentDialog(TRUE);
  CRect rect = anchor->GetRect();
  // In a scrolled panel the control's rectangle does not include the scroll offset, so it is taken
  // off: scrolled down by 40, the anchor is 40 higher on the screen.
  if (auto* panel = dynamic_cast<CDuiPanel*>(anchor->GetParent())) {
    const int top = panel->GetVirtualTop();
    const int left = panel->GetVirtualLeft();
    if (top > 0) rect.OffsetRect(0, -top);
    if (left > 0) rect.OffsetRect(-left, 0);
  }
  const HWND host = anchor->GetDialogWnd();
  CPoint corner(rect.left, rect.top);
  ::ClientToScreen(host, &corner);
  const bool leftHalf = corner.x < ::GetSystemMetrics(SM_CXFULLSCREEN) / 2;
  const bool upperHalf = corner.y < ::GetSystemMetrics(SM_CYFULLSCREEN) / 2;
  // The window opens towards the larger part of the screen. In the left half the left edges line
  // up, otherwise the right ones: a right edge at 900 and a width of 800 give a left of 100. In
  // the upper half it hangs below the anchor, otherwise it stands above.
  CPoint place(leftHalf ? rect.left : rect.right - width, upperHalf ? rect.bottom : rect.top - kDetailHeight);
  ::ClientToScreen(host, &place);
  const CRect target(place.x, place.y, place.x + width, place.y + kDetailHeight);

  DuiSystem* dui = DuiSystem::Instance();
  IDuiSystemDialog* dialog = dui->CreateDuiDialog(name, owner, CString(), TRUE, 0, TRUE, TRUE, 0, CString());
  CDlgBase* base = dialog ? dialog->GetSystemDlgBase() : nullptr;
  if (!base) return;
  base->SetControlValue(CString(), u"title", code);
  base->SetControlValue(u"view_adstkref_stkID", u"title", code);
  // Made after the null test, so the early return has no handler to clean up. It has to be
  // registered before the modal run, which uses it, and it is removed after the dialog.
  auto* handler = new CDialogPrice(target, base);
  handler->SetCode(code);
  dui->RegisterHandler(dialog->GetSystemObject(), handler, CString(), FALSE);
  dialog->RunSystemModal();
  dui->RemoveDuiDialog(dialog);
  dui->RemoveDuiHandler(handler);
}

void CTQMainDlg::OpenOrderBar(OrderRequest* request, BOOL forced) {
  // Owns the request on every path. It is released only after a post has succeeded, when the
  // receiver takes over; a failed post or an early return frees it.
  std::unique_ptr<OrderRequest> owned(request);
  // In the lite layout orders have a window of their own, and the request goes to the
  // application's main window instead of the bar.
  if (FindDialogControl(this, u"layout_lite")) {
    DuiSystem::Instance()->CreateDuiDialog(u"win_stock_order", nullptr, u"Win_Stock_order", FALSE, 0, TRUE, TRUE, 0,
                                           CString());
    if (const HWND app = AppMainWindowHandle();
        app && ::PostMessageW(app, mainmsg::kOrderRequest, reinterpret_cast<WPARAM>(owned.get()), 0))
      owned.release();
    return;
  }
  if (m_bBusy && !forced) {
    // Busy: the request waits its turn.
    if (PostMessage(mainmsg::kOpenOrderBar, reinterpret_cast<WPARAM>(owned.get()), 0)) owned.release();
    return;
  }
  MainState().orderBarOpen = true;
  // Read before the request is posted on, since after the release it belongs to the receiver.
  if (owned && !owned->texts[5].empty()) PostMessage(mainmsg::kOrderMargins, 0, 0);
  if (FindDialogControl(this, u"order_bar")) {
    // The queue keeps the order, so the bar is shown before the request arrives. Without an order
    // bar the request is freed on return.
    PostMessage(mainmsg::kShowOrderBar, 0, 0);
    if (PostMessage(mainmsg::kOrderRequest, reinterpret_cast<WPARAM>(owned.get()), 0)) owned.release();
  }
}

void CTQMainDlg::CloseOrderBar() {
  // The flag is cleared here and raised in OpenOrderBar; ShowOrderBar changes only the controls.
  MainState().orderBarOpen = false;
  if (CControlBase* button = FindDialogControl(this, u"statusbar_btn_order")) {
    // The title names what the next click does, so a closed bar offers to open it.
    SetControlTitle(button, u"開啟下單");
    button->SetAttribute(u"skin", u"IDB_BT_OPENORDER", FALSE);
    button->UpdateControl(TRUE);
  }
  Show(FindDialogControl(this, u"order_bar"), FALSE);
}

void CTQMainDlg::ShowOrderBar() {
  CControlBase* bar = FindDialogControl(this, u"order_bar");
  if (bar && !bar->GetVisible()) bar->SetVisible(TRUE);
  if (CControlBase* button = FindDialogControl(this, u"statusbar_btn_order")) {
    SetControlTitle(button, u"關閉下單");
    button->SetAttribute(u"skin", u"IDB_BT_CLOSEORDER", FALSE);
    button->UpdateControl(TRUE);
  }
}

void CTQMainDlg::SetLayoutMargins(bool withOrderBar) {
  CControlBase* panel = FindDialogControl(this, u"layout_full");
  if (!panel) return;
  // The first position seen is kept as the base for all later ones; deriving each from the last
  // would carry the order bar's margin along after the bar has closed.
  if (m_strContentPos.IsEmpty()) m_strContentPos = panel->GetPosText();
  CString pos = m_strContentPos;
  CControlBase* bar = withOrderBar ? FindDialogControl(this, u"order_bar") : nullptr;
  // Position texts count from the parent, so the bar's top means the same to the panel only when
  // both have the same parent.
  if (bar && bar->GetParent() == panel->GetParent()) pos = PositionEndingAtTopOf(pos, bar->GetPosText());
  if (pos.IsEmpty()) return;
  panel->SetPosition(pos, FALSE);
  panel->OnPositionChange();
  Invalidate(FALSE);
}

void CTQMainDlg::FitSplitPageToMode() {
  if (m_nWindowMode != kModeSingleLine) return;
  CControlBase* panel = FindDialogControl(this, u"layout_full");
  if (!panel) return;
  // The page's rows of views are layouts of panes stacked top to bottom;
  // laid side by side instead, every view of the page stands in one row,
  // each pane keeping its share and its divider.
  std::vector<CDuiLayout*> stacked;
  // Walks the whole tree with a stack of its own. The layouts are collected first and changed
  // afterwards, so no attribute is set while the children are being read.
  std::vector<CControlBase*> pending{panel};
  while (!pending.empty()) {
    CControlBase* control = pending.back();
    pending.pop_back();
    if (auto* layout = dynamic_cast<CDuiLayout*>(control); layout && layout->GetLayoutType() != CDuiLayout::Vertical)
      stacked.push_back(layout);
    for (CControlBase* child : control->GetControls()) pending.push_back(child);
  }
  if (stacked.empty()) return;
  for (CDuiLayout* layout : stacked) layout->SetAttribute(u"layout-type", u"vertical", FALSE);
  // One layout pass after all the changes, instead of one for each.
  panel->OnPositionChange();
  Invalidate(FALSE);
}

// Runs the member centre modally and returns its result, or -1 when the window could not be made.
INT_PTR CTQMainDlg::OpenMemberCentre() {
  DuiSystem* dui = DuiSystem::Instance();
  IDuiSystemDialog* dialog =
      dui->CreateDuiDialog(u"win_memberCenter", this, CString(), TRUE, 0, TRUE, TRUE, 0, u"1pc_v1101");
  CDlgBase* base = dialog ? dialog->GetSystemDlgBase() : nullptr;
  if (!base) return -1;
  auto* handler = new DuiHandlerMemberCenter;
  handler->SetWindow(base);
  dui->RegisterHandler(dialog->GetSystemObject(), handler, CString(), FALSE);
  const INT_PTR result = dialog->RunSystemModal();
  dui->RemoveDuiDialog(dialog);
  dui->RemoveDuiHandler(handler);
  // The same relogin and close pair as Relogin, but posted to the application's main window.
  if (result == IDOK) {
    ::PostMessageW(AppMainWindowHandle(), mainmsg::kRelogin, 0, 0);
    ::PostMessageW(AppMainWindowHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  return result;
}

void CTQMainDlg::StepEditPrice(CControlBase* edit, const CString& code, bool up) {
  auto* font = dynamic_cast<CControlBaseFont*>(edit);
  if (!font) return;
  const QuoteModuleExports* quote = GetModuleHost().Quote();
  // Without the quote module the market type stays empty, and the look-up below goes on with that.
  const CString type = quote && quote->GetStockMarketType ? quote->GetStockMarketType(code) : CString();
  // _wtof gives 0 for a text that does not start with a number, so an empty field steps from 0.
  const double price = _wtof(font->GetTitle());
  const TickFamily* family = FindTickFamily(TickTableForMarket(type), ProductKindOf(code, type));
  font->SetTitle(StepPrice(price, TickAt(family, price, up), up));
  edit->UpdateControl(TRUE);
  edit->SetFocus(TRUE);
}

void CTQMainDlg::SendJumpPointList(const CString& code, CDuiHandler* handler) {
  const QuoteModuleExports* quote = GetModuleHost().Quote();
  const CString type = quote && quote->GetStockMarketType ? quote->GetStockMarketType(code) : CString();
  const TickFamily* family = FindTickFamily(TickTableForMarket(type), ProductKindOf(code, type));
  // The handler gets the address of the family's own ranges; it may read them but must not change
  // or free them.
  if (family && handler)
    handler->OnDuiMessage(0, u"send.Jump.Point.List", 0, 0, reinterpret_cast<LPARAM>(&family->ranges));
}

void CTQMainDlg::OpenTradeQuery(WPARAM table, LPARAM kind) {
  static const char16_t* const kNames[] = {u"Win_stock_trade_query", u"Win_fo_trade_query", u"Win_sub_trade_query"};
  static const char16_t* const kEntries[] = {u"win_stock_trade_query", u"win_fo_trade_query", u"win_sub_trade_query"};
  // Checked before `kind` indexes the two tables, which have to keep the same order.
  if (kind < 0 || kind > 2) return;
  DuiSystem* dui = DuiSystem::Instance();
  CDlgBase* window = dui->GetDuiDialog(kNames[kind]);
  if (!window) {
    // The configuration can name another window entry; with none set, the name from the table is
    // used. The window is registered under kNames, so the next call finds it and does not make a
    // second one.
    const CString entry = dui->GetConfig(kEntries[kind]);
    IDuiSystemDialog* made = dui->CreateDuiDialog(entry.IsEmpty() ? CString(kEntries[kind]) : entry, nullptr,
                                                  kNames[kind], FALSE, 0, TRUE, TRUE, 0, CString());
    window = made ? made->GetSystemDlgBase() : nullptr;
  }
  if (!window || !window->GetSafeHwnd()) return;
  window->ShowWindow(SW_SHOWNORMAL);
  window->ShowFront();
  // Sent once the window exists, so a window made just now also gets the table to show.
  dui->CallDuiHandler(0, u"TradeQuery.ChangeTable", 0, table, 0);
}
