/*
 * Hosts a web browser view as a dialog control and turns navigations to command URLs into messages
 * for the application. OnInit creates the view inside the parent dialog, gives it the control's
 * parent object as owner and attaches it to the control. From then on OnBeforeNavigate2 inspects
 * navigations: ordinary ones go on to the base class, while a command is cancelled, checked for
 * trust and passed to the handler of that owner. The other overrides fit the browser to the view
 * and withhold some keys and the closing of the window from it.
 */
#include "dui/advanced/html_view_ctrl.h"

#include <memory>
#include <string>
#include <vector>

#include "dui/advanced/html_view_commands.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_system.h"
#include "platform/user/input.h"

namespace {

// Refused and dropped commands are logged at this level, which the
// framework's log keeps by default.
constexpr int kCommandLogLevel = 4;
constexpr const char16_t* kOnlineService = u"tp.online.service";

}  // namespace

BOOL CHtmlWebView::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                          CCreateContext* context) {
  m_pContext = context;
  return CHtmlView::Create(className, windowName, style, rect, parent, id, context);
}

void CHtmlWebView::PreSubclassWindow() {
  CHtmlView::PreSubclassWindow();
  // The page covers the whole view; a class background would only flash.
  ::SetClassLongPtrW(m_hWnd, GCLP_HBRBACKGROUND, 0);
}

void CHtmlWebView::OnSize(UINT type, int cx, int cy) {
  CHtmlView::OnSize(type, cx, cy);
  CWnd* browser = GetBrowserWnd();
  // A size message can arrive before the browser window exists.
  if (browser == nullptr || browser->GetSafeHwnd() == nullptr) return;
  // The browser's client edge lies outside the view.
  RECT area{};
  // With a 2-pixel edge, a 400 by 300 client area becomes (-2, -2, 402, 302), so the browser gets
  // 404 by 304 and its edge is clipped on all sides.
  GetClientRect(&area);
  ::AdjustWindowRectEx(&area, GetStyle(), FALSE, WS_EX_CLIENTEDGE);
  browser->SetWindowPos(nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                        SWP_NOZORDER | SWP_NOACTIVATE);
}

HRESULT CHtmlWebView::OnTranslateAccelerator(LPMSG msg, const GUID* commandGroup, DWORD commandId) {
  if (msg != nullptr && msg->message == WM_KEYDOWN) {
    // Refresh, open, print and new window stay with the application.
    if (msg->wParam == VK_F5 || ::GetAsyncKeyState(VK_F5) < 0) return S_OK;
    if (::GetAsyncKeyState(VK_CONTROL) < 0) {
      for (int key : {'O', 'P', 'N'}) {
        // S_OK tells the browser that the key is already handled. A key merely held down counts
        // too, so with Ctrl+P held the key-down of another key is also swallowed.
        if (msg->wParam == static_cast<WPARAM>(key) || ::GetAsyncKeyState(key) < 0) return S_OK;
      }
    }
  }
  return CHtmlView::OnTranslateAccelerator(msg, commandGroup, commandId);
}

void CHtmlWebView::OnWindowClosing(BOOL isChildWindow, BOOL* cancel) {
  if (!isChildWindow && cancel != nullptr) *cancel = TRUE;
}

void CHtmlWebView::OnBeforeNavigate2(LPCWSTR url, DWORD flags, LPCWSTR targetFrameName, CByteArray& postedData,
                                     LPCWSTR headers, BOOL* cancel) {
  CString refused;
  // Decoding comes first so that an escaped marker such as "%24INFO(" is still recognised. A null
  // URL counts as empty text and holds no command.
  const PageCommand command = ParsePageCommand(PercentDecodeUtf8(url != nullptr ? url : u""), &refused);
  if (command.action.IsEmpty()) {
    CHtmlView::OnBeforeNavigate2(url, flags, targetFrameName, postedData, headers, cancel);
    return;
  }
  // Set before the checks, so every exit below leaves the navigation cancelled.
  if (cancel != nullptr) *cancel = TRUE;
  // Read again for each command, so an edited host list applies without a restart.
  const PageCommandTrust trust = ReadPageCommandTrust();
  const CString page = GetLocationURL();
  if (!IsTrustedCommandPage(page, trust)) {
    DuiSystem::LogEvent(kCommandLogLevel, u"htmlviewctrl: page command %s from an untrusted page (%s) cancelled",
                        command.action.GetString(), page.GetString());
    return;
  }
  // The page may hold frames of other sites: the frame that asked must be
  // trusted on its own.
  const CString requester = PageCommandRequester(url != nullptr ? url : u"", headers != nullptr ? headers : u"");
  // An empty requester does not parse as an address and is refused here.
  if (!IsTrustedCommandPage(requester, trust)) {
    DuiSystem::LogEvent(kCommandLogLevel,
                        u"htmlviewctrl: page command %s from an untrusted frame (%s) of the page %s cancelled",
                        command.action.GetString(), requester.IsEmpty() ? u"unnamed" : requester.GetString(),
                        page.GetString());
    return;
  }
  // Set for a $GEN with too few parts: "$GEN(a,b)" yields two where four are needed.
  if (!refused.IsEmpty()) {
    DuiSystem::LogEvent(kCommandLogLevel, u"htmlviewctrl: page command %s refused: %s", command.action.GetString(),
                        refused.GetString());
    return;
  }
  CDuiObject* owner = m_owner.Get();
  CDuiHandler* handler = owner != nullptr ? owner->GetDuiHandler() : nullptr;
  if (handler == nullptr) {
    DuiSystem::LogEvent(kCommandLogLevel, u"htmlviewctrl: page command %s has no handler", command.action.GetString());
    return;
  }
  if (command.singleText) {
    // The receiver takes the text over.
    auto text = std::make_unique<std::string>(command.values.empty() ? std::string() : command.values.front());
    // After release() the handler must delete the std::string.
    handler->OnDuiMessage(0, command.action, 0, 0, reinterpret_cast<LPARAM>(text.release()));
    return;
  }
  std::vector<std::string> values = command.values;
  // Points to a local vector, valid only during this call; a handler that needs the values later
  // must copy them.
  handler->OnDuiMessage(0, command.action, 0, 0, reinterpret_cast<LPARAM>(&values));
}

CDuiHtmlViewCtrl::CDuiHtmlViewCtrl(HWND hWnd, CDuiObject* parent) : CDuiNativeWnd(hWnd, parent) {
  m_parentObject = parent;
}

CDuiHtmlViewCtrl::~CDuiHtmlViewCtrl() = default;

BOOL CDuiHtmlViewCtrl::MatchClassName(LPCWSTR name) {
  return DuiTagEquals(name, GetClassNameStatic()) || CDuiNativeWnd::MatchClassName(name);
}

LPCWSTR CDuiHtmlViewCtrl::GetClassName() { return GetClassNameStatic(); }

BOOL CDuiHtmlViewCtrl::OnInit() {
  CDlgBase* dialog = GetParentDialogWnd();
  auto* view = new CHtmlWebView();
  if (dialog == nullptr || !view->Create(u"STATIC", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), dialog, m_uID)) {
    DuiSystem::LogEvent(kCommandLogLevel, u"htmlviewctrl %s: the view was not created", m_strName.GetString());
    delete view;
    return TRUE;
  }
  // Frees the font of an earlier run before the member takes a new handle.
  m_font.DeleteObject();
  m_font.CreateFont(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                    CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kFontFace);
  view->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
  view->SetOwner(m_parentObject.Get());
  AttachWindow(view);
  return TRUE;
}
