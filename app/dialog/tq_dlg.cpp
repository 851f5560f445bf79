/*
 * Adds the application's own behaviour to CDlgBase along two message paths. WindowProc adds the
 * drag cursor and the focus change around the base handling, while DefWindowProc offers a message
 * to HandleOwnMessage, the trading module, the quote module and the framework, in that order.
 * Connection-state messages carry pointers to the sender's memory, so PreTranslateMessage drops
 * those that come through the queue. Drag cursors are shared by all dialogs; the icon belongs to
 * each dialog, which destroys it.
 */
#include "app/dialog/tq_dlg.h"

#include <algorithm>

#include "api/request_conventions.h"
#include "app/module/module_host.h"
#include "app/plugin_abi.h"
#include "app/views/view_registry.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dui_message_box.h"
#include "dui/core/dui_system.h"
#include "foundation/app_log.h"
#include "platform/base/module.h"
#include "platform/base/resource.h"
#include "platform/user/user.h"

namespace {

// The caption of the application's error box (0x548).
constexpr char16_t kErrorBoxCaption[] = u"訊息通知";
constexpr UINT kErrorBoxType = 0x10;

}  // namespace

namespace {

// The distinct cursor resources in the order of the title table, and their
// cursors, each loaded the first time a drag asks for it: a session drags
// few tabs or none, and each cursor is 256 x 256 x 4 bytes. A cursor that
// does not load stays empty (that title keeps the cursor it has) and is not
// tried again. UI thread only.
struct DragCursorSet {
  // The three arrays run in parallel: index i means the same cursor in each.
  std::array<WORD, CTQDlg::kCursorCount> resources{};
  std::array<HCURSOR, CTQDlg::kCursorCount> cursors{};
  std::array<bool, CTQDlg::kCursorCount> tried{};
};

DragCursorSet& SharedDragCursors() {
  static DragCursorSet set = [] {
    DragCursorSet listed;
    size_t next = 0;
    for (const CTQDlg::DragCursor& entry : CTQDlg::kDragCursors) {
      const auto end = listed.resources.begin() + static_cast<std::ptrdiff_t>(next);
      // The search covers only the slots filled so far. 帳務 and 證券帳務 both use 158, so the second is
      // skipped and the 23 titles fill exactly 22 slots. The bound is tested first, so one more
      // distinct resource would be left out and not written past the end.
      if (next >= listed.resources.size() || std::find(listed.resources.begin(), end, entry.resource) != end) continue;
      listed.resources[next++] = entry.resource;
    }
    return listed;
  }();
  return set;
}

}  // namespace

CTQDlg::CTQDlg(UINT templateId, CWnd* parent, BOOL activate) : CDlgBase(templateId, parent, activate) {}

CTQDlg::~CTQDlg() {
  // LoadImageW was called without LR_SHARED, so the icon is this dialog's to destroy.
  if (m_hAppIcon) DestroyIcon(m_hAppIcon);
  m_hAppIcon = nullptr;
}

HINSTANCE CTQDlg::PictureModule() {
  // The pictures are embedded in the library that holds this code.
  return platform::ModuleOfAddress(reinterpret_cast<const void*>(&CTQDlg::PictureModule));
}

HCURSOR CTQDlg::DragCursorOfResource(WORD resource) const {
  DragCursorSet& set = SharedDragCursors();
  for (size_t i = 0; i < set.resources.size(); ++i) {
    if (set.resources[i] != resource) continue;
    if (!set.tried[i]) {
      // Set before the load and whatever its result, so a picture that fails costs one attempt and
      // not one per mouse move.
      set.tried[i] = true;
      set.cursors[i] = static_cast<HCURSOR>(LoadImageW(PictureModule(), MAKEINTRESOURCEW(resource), IMAGE_CURSOR,
                                                       kCursorSize, kCursorSize, LR_DEFAULTCOLOR));
    }
    return set.cursors[i];
  }
  return nullptr;
}

HCURSOR CTQDlg::DragCursorForTitle(const CString& title) const {
  for (const DragCursor& entry : kDragCursors)
    if (title == entry.title) return DragCursorOfResource(entry.resource);
  return nullptr;
}

BOOL CTQDlg::OnInitDialog() {
  const BOOL result = CDlgBase::OnInitDialog();
  // The check keeps a second initialisation from leaking the first icon. With 0, 0 and no
  // LR_DEFAULTSIZE, the picture is loaded at its own size; the same handle then serves as both the
  // large and the small icon.
  if (!m_hAppIcon)
    m_hAppIcon = static_cast<HICON>(
        LoadImageW(PictureModule(), MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  if (m_hAppIcon) {
    SetIcon(m_hAppIcon, TRUE);
    SetIcon(m_hAppIcon, FALSE);
  }
  return result;
}

LRESULT CTQDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEMOVE: {
      const DuiControlDrag& drag = GetControlDrag();
      if (drag.InProgress()) {
        if (auto* tab = dynamic_cast<CControlBaseFont*>(drag.GetControl())) {
          // A title without a cursor gives null, and the cursor in place is left alone.
          if (HCURSOR cursor = DragCursorForTitle(tab->GetTitle())) ::SetCursor(cursor);
        }
      }
      return CDlgBase::WindowProc(msg, wParam, lParam);
    }
    case WM_ACTIVATE: {
      const LRESULT result = CDlgBase::WindowProc(msg, wParam, lParam);
      // Runs after the base has handled the deactivation, so that clearing the focus has the last
      // word.
      if (LOWORD(wParam) == WA_INACTIVE) SetFocusControl(nullptr);
      return result;
    }
    case WM_SHOWWINDOW:
      OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
      return CDlgBase::WindowProc(msg, wParam, lParam);
    default: return CDlgBase::WindowProc(msg, wParam, lParam);
  }
}

BOOL CTQDlg::PreTranslateMessage(MSG* msg) {
  // A connection-state message that arrives through the queue was posted:
  // the places it points at may be gone.
  if (msg && msg->hwnd == m_hWnd && IsConnectionStateMessage(msg->message)) {
    Log_format(2, u"CTQDlg: posted message 0x%X dropped; it is answered only when sent", msg->message);
    // TRUE marks the message as dealt with, so it is not dispatched. A sent message goes straight
    // to the window procedure and does not pass through here.
    return TRUE;
  }
  return CDlgBase::PreTranslateMessage(msg);
}

bool CTQDlg::IsConnectionStateMessage(UINT msg) {
  return msg == tqmsg::kVrfTcpState || msg == tqmsg::kKestoTcpState;
}

LRESULT CTQDlg::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Own messages are taken first, so a module never sees them. WM_USER is 0x400, so standard
  // messages below it skip the modules as well.
  if (HandleOwnMessage(msg, wParam, lParam)) return 1;
  // Only application messages are the modules'.
  if (msg >= WM_USER) {
    const CModuleHost& modules = GetModuleHost();
    if (const TradeModuleExports* trade = modules.Trade(); trade && trade->DefWindowProc(msg, wParam, lParam))
      return 1;
    // Despite its name this export serves as a step in the message chain: nonzero means the module
    // took the message.
    if (const QuoteModuleExports* quote = modules.Quote(); quote && quote->CreateDialog(msg, wParam, lParam))
      return 1;
  }
  return CDlgBase::DefWindowProc(msg, wParam, lParam);
}

bool CTQDlg::HandleOwnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case tqmsg::kFocusView: FocusViewOfWindow(reinterpret_cast<HWND>(wParam)); return true;
    case tqmsg::kErrorBox: ShowErrorBox(wParam); return true;
    case tqmsg::kVrfTcpState:
    // Counts as handled even when a null pointer makes the report do nothing, so the message does
    // not travel on to the modules.
    case tqmsg::kKestoTcpState: ReportConnectionState(msg, wParam, lParam); return true;
    default: return false;
  }
}

void CTQDlg::FocusViewOfWindow(HWND view) {
  CControlBase* control = GetViewRegistry().FindControlOfWindow(view);
  if (!control) return;
  // The focus is set through the dialog that holds the control, which need not be this one.
  if (CDlgBase* dialog = control->GetParentDialog(TRUE)) dialog->SetFocusControl(control);
}

void CTQDlg::ShowErrorBox(WPARAM heapText) {
  // The sender gave the text away: it is freed here, once.
  auto* text = reinterpret_cast<CString*>(heapText);
  if (!text) return;
  DuiMessageBox(nullptr, *text, kErrorBoxCaption, kErrorBoxType);
  delete text;
}

void CTQDlg::ReportConnectionState(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Both places belong to the sender, which waits in its send call while they are used. If either
  // is null, neither state function is called.
  auto* connected = reinterpret_cast<BYTE*>(wParam);
  auto* address = reinterpret_cast<SVRFServerEntry*>(lParam);
  if (!connected || !address) return;
  if (msg == tqmsg::kVrfTcpState)
    GetVRFTcpState(*connected, *address);
  else
    GetKESTOTcpState(*connected, *address);
}

void CTQDlg::AttachPanelHandler(CControlBase* control, const CString& handlerName) {
  if (!control) return;
  const CModuleHost& modules = GetModuleHost();
  CDuiHandler* handler = nullptr;
  // The quote module is asked first here, the reverse of the order in DefWindowProc; the trading
  // module is asked only when the first gives no handler.
  if (const QuoteModuleExports* quote = modules.Quote()) handler = quote->GetPanelHandler(control, handlerName);
  if (!handler) {
    if (const TradeModuleExports* trade = modules.Trade()) handler = trade->GetPanelHandler(control, handlerName);
  }
  if (!handler) return;
  DuiSystem::Instance()->AddDuiHandler(handler);
  handler->SetHandlerName(handlerName);
  control->SetDuiHandler(handler);
  // OnInit comes last, so the handler is already registered, named and attached to its control
  // when it starts.
  handler->OnInit();
}

void CTQDlg::DoMinimize() { ShowWindow(SW_MINIMIZE); }
