// "tooltips_class32": a topmost pop-up that never takes the activation,
// showing the text of the tool the mouse rests in; the mouse on the tip
// itself hides it.
//
// The owner relays its mouse messages (TTM_RELAYEVENT). A move into a tool
// starts the initial delay (the double-click time); when it runs out and the
// cursor is still in the tool, the tip shows below the cursor, kept inside
// the monitor's work area (above the cursor when there is no room below).
// It goes on a press, on a relayed move out of the tool (or the cursor found
// outside it by the leave check), after the auto-pop delay (ten times the
// initial one) and on TTM_POP; after a press, an auto-pop or TTM_POP it
// shows again only once the mouse has left the tool and come back. A move
// from one tool straight into another while a tip shows takes the reshow
// delay (a fifth of the initial one). Text wraps at the maximum tip width
// when one is set.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/comctl/comctl_internal.h"
#include "platform/user/user.h"

namespace platform::comctl {
namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kLeaveTimer = 3;
constexpr UINT kLeaveCheckMs = 100;
// The visible height of the arrow cursor: the tip's top edge sits this far
// below the hot spot.
constexpr int kBelowCursor = 20;
constexpr int kPadX = 4;
constexpr int kPadY = 2;

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE instance = nullptr;
  std::u16string text;
  bool callback = false;
  LPARAM lParam = 0;
};

struct ToolKey {
  HWND hwnd;
  UINT_PTR id;
  bool operator==(const ToolKey&) const = default;
};

struct Tip {
  HFONT font = nullptr;
  std::vector<Tool> tools;
  bool active = true;
  int maxWidth = -1;
  UINT initial = GetDoubleClickTime();
  UINT autopop = GetDoubleClickTime() * 10;
  UINT reshow = GetDoubleClickTime() / 5;
  std::optional<ToolKey> hover;  // the tool the mouse is in
  std::optional<ToolKey> shown;  // the tool whose tip shows
  bool suppressed = false;       // no tip until the mouse leaves `hover`
  std::u16string text;           // the text shown
};

Tip* TipOf(HWND hwnd) { return reinterpret_cast<Tip*>(GetWindowLongPtrW(hwnd, 0)); }

Tool* Find(Tip& t, const ToolKey& key) {
  for (Tool& tool : t.tools)
    if (tool.hwnd == key.hwnd && tool.id == key.id) return &tool;
  return nullptr;
}

bool ValidInfo(const TTTOOLINFOW* info) { return info && info->cbSize >= TTTOOLINFOW_V1_SIZE; }

// The tool at a point of `window`'s client area.
std::optional<ToolKey> ToolAt(const Tip& t, HWND window, POINT p) {
  for (const Tool& tool : t.tools) {
    if (tool.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(tool.id) == window) return ToolKey{tool.hwnd, tool.id};
    } else if (tool.hwnd == window && p.x >= tool.rect.left && p.x < tool.rect.right && p.y >= tool.rect.top &&
               p.y < tool.rect.bottom) {
      return ToolKey{tool.hwnd, tool.id};
    }
  }
  return std::nullopt;
}

bool CursorInTool(const Tool& tool) {
  POINT p{};
  GetCursorPos(&p);
  if (tool.flags & TTF_IDISHWND) {
    RECT r{};
    GetWindowRect(reinterpret_cast<HWND>(tool.id), &r);
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
  }
  if (!IsWindow(tool.hwnd)) return false;
  ScreenToClient(tool.hwnd, &p);
  return p.x >= tool.rect.left && p.x < tool.rect.right && p.y >= tool.rect.top && p.y < tool.rect.bottom;
}

void Hide(HWND hwnd, Tip& t) {
  KillTimer(hwnd, kShowTimer);
  KillTimer(hwnd, kPopTimer);
  KillTimer(hwnd, kLeaveTimer);
  if (!t.shown) return;
  const ToolKey was = *t.shown;
  t.shown.reset();
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  NMHDR head{};
  head.idFrom = was.id;
  if (IsWindow(was.hwnd)) {
    head.hwndFrom = hwnd;
    head.code = TTN_POP;
    SendMessageW(was.hwnd, WM_NOTIFY, was.id, reinterpret_cast<LPARAM>(&head));
  }
}

std::u16string TextOf(HWND hwnd, const Tool& tool) {
  if (!tool.callback) return tool.text;
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = hwnd;
  info.hdr.idFrom = tool.id;
  info.hdr.code = TTN_GETDISPINFOW;
  info.uFlags = tool.flags;
  info.lParam = tool.lParam;
  SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
  const char16_t* text = info.szText;
  if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW &&
      reinterpret_cast<ULONG_PTR>(info.lpszText) > 0xFFFF)
    text = info.lpszText;
  std::u16string out;
  for (const char16_t* p = text; *p; ++p) out.push_back(*p);
  return out;
}

// Without TTS_NOPREFIX an ampersand marks a mnemonic and is not shown ("&&"
// shows one), as in menus.
UINT TextFormat(HWND hwnd, const Tip& t) {
  const UINT prefix = (GetWindowLongPtrW(hwnd, GWL_STYLE) & TTS_NOPREFIX) ? DT_NOPREFIX : DT_HIDEPREFIX;
  return prefix | (t.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
}

SIZE MeasureTip(HWND hwnd, const Tip& t) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, ControlFont(t.font));
  RECT r{0, 0, t.maxWidth > 0 ? t.maxWidth : 0, 0};
  DrawTextW(dc, t.text.c_str(), static_cast<int>(t.text.size()), &r, DT_CALCRECT | TextFormat(hwnd, t));
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return SIZE{r.right - r.left + 2 * kPadX + 2, r.bottom - r.top + 2 * kPadY + 2};
}

void Show(HWND hwnd, Tip& t, const ToolKey& key) {
  Tool* tool = Find(t, key);
  if (!tool || !IsWindow(tool->hwnd)) return;
  std::u16string text = TextOf(hwnd, *tool);
  if (!(t.active && TipOf(hwnd) == &t) || text.empty()) return;
  t.text = std::move(text);
  const SIZE size = MeasureTip(hwnd, t);
  POINT cursor{};
  GetCursorPos(&cursor);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &mi);
  const RECT& work = mi.rcWork;
  int x = cursor.x, y = cursor.y + kBelowCursor;
  if (x + size.cx > work.right) x = work.right - size.cx;
  if (x < work.left) x = work.left;
  if (y + size.cy > work.bottom) y = cursor.y - size.cy;
  if (y < work.top) y = work.top;
  t.shown = key;
  SetWindowPos(hwnd, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(hwnd, nullptr, TRUE);
  SetTimer(hwnd, kPopTimer, t.autopop, nullptr);
  SetTimer(hwnd, kLeaveTimer, kLeaveCheckMs, nullptr);
  NMHDR head{hwnd, key.id, TTN_SHOW};
  SendMessageW(key.hwnd, WM_NOTIFY, key.id, reinterpret_cast<LPARAM>(&head));
}

void Relay(HWND hwnd, Tip& t, const MSG& m) {
  if (!t.active) return;
  switch (m.message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      Hide(hwnd, t);
      t.suppressed = true;
      return;
    case WM_MOUSELEAVE:
      Hide(hwnd, t);
      t.hover.reset();
      t.suppressed = false;
      return;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: break;
    default: return;
  }
  POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  if (m.message == WM_NCMOUSEMOVE) ScreenToClient(m.hwnd, &p);
  const std::optional<ToolKey> tool = ToolAt(t, m.hwnd, p);
  if (!tool) {
    Hide(hwnd, t);
    t.hover.reset();
    t.suppressed = false;
    return;
  }
  if (t.hover == tool) return;  // resting in the same tool
  const bool wasShowing = t.shown.has_value();
  Hide(hwnd, t);
  t.hover = tool;
  t.suppressed = false;
  SetTimer(hwnd, kShowTimer, wasShowing ? t.reshow : t.initial, nullptr);
}

void OnTimer(HWND hwnd, Tip& t, UINT_PTR id) {
  switch (id) {
    case kShowTimer: {
      KillTimer(hwnd, kShowTimer);
      Tool* tool = t.hover ? Find(t, *t.hover) : nullptr;
      if (tool && !t.suppressed && CursorInTool(*tool)) Show(hwnd, t, *t.hover);
      return;
    }
    case kPopTimer:
      Hide(hwnd, t);
      t.suppressed = true;
      return;
    case kLeaveTimer: {
      Tool* tool = t.shown ? Find(t, *t.shown) : nullptr;
      if (!tool || !CursorInTool(*tool)) {
        Hide(hwnd, t);
        t.hover.reset();
        t.suppressed = false;
      }
      return;
    }
    default: return;
  }
}

void Paint(HWND hwnd, HDC dc, const Tip& t) {
  RECT client{};
  GetClientRect(hwnd, &client);
  FillSolid(dc, client, GetSysColor(COLOR_INFOBK));
  FrameSolid(dc, client, GetSysColor(COLOR_WINDOWFRAME));
  HGDIOBJ old = SelectObject(dc, ControlFont(t.font));
  RECT text{client.left + 1 + kPadX, client.top + 1 + kPadY, client.right - 1 - kPadX, client.bottom - 1 - kPadY};
  DrawTextColored(dc, t.text, text, TextFormat(hwnd, t), GetSysColor(COLOR_INFOTEXT));
  SelectObject(dc, old);
}

void CopyText(const std::u16string& text, LPWSTR out, size_t capacity) {
  if (!out || out == LPSTR_TEXTCALLBACKW || capacity == 0) return;
  const size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
}

// TTM_GETTOOLINFO and TTM_GETCURRENTTOOL; the text goes into the caller's
// buffer when it gave one (80 characters, as Windows assumes).
void FillInfo(const Tool& tool, TTTOOLINFOW* info) {
  info->uFlags = tool.flags;
  info->rect = tool.rect;
  info->hinst = tool.instance;
  if (tool.callback) info->lpszText = LPSTR_TEXTCALLBACKW;
  else CopyText(tool.text, info->lpszText, 80);
  if (info->cbSize > TTTOOLINFOW_V1_SIZE) info->lParam = tool.lParam;
}

LRESULT OnToolMessage(HWND hwnd, Tip& t, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* info = reinterpret_cast<TTTOOLINFOW*>(lParam);
  switch (msg) {
    case TTM_ADDTOOLW: {
      if (!ValidInfo(info)) return FALSE;
      Tool tool;
      tool.flags = info->uFlags;
      tool.hwnd = info->hwnd;
      tool.id = info->uId;
      tool.rect = info->rect;
      tool.instance = info->hinst;
      tool.callback = info->lpszText == LPSTR_TEXTCALLBACKW;
      if (!tool.callback && reinterpret_cast<ULONG_PTR>(info->lpszText) > 0xFFFF)
        for (const char16_t* p = info->lpszText; *p; ++p) tool.text.push_back(*p);
      if (info->cbSize > TTTOOLINFOW_V1_SIZE) tool.lParam = info->lParam;
      if (Tool* same = Find(t, ToolKey{tool.hwnd, tool.id})) *same = std::move(tool);
      else t.tools.push_back(std::move(tool));
      return TRUE;
    }
    case TTM_DELTOOLW: {
      if (!ValidInfo(info)) return 0;
      const ToolKey key{info->hwnd, info->uId};
      if (t.shown == key) Hide(hwnd, t);
      if (t.hover == key) {
        KillTimer(hwnd, kShowTimer);
        t.hover.reset();
      }
      std::erase_if(t.tools, [&](const Tool& tool) { return tool.hwnd == key.hwnd && tool.id == key.id; });
      return 0;
    }
    case TTM_NEWTOOLRECTW:
      if (ValidInfo(info))
        if (Tool* tool = Find(t, ToolKey{info->hwnd, info->uId})) tool->rect = info->rect;
      return 0;
    case TTM_UPDATETIPTEXTW: {
      if (!ValidInfo(info)) return 0;
      const ToolKey key{info->hwnd, info->uId};
      Tool* tool = Find(t, key);
      if (!tool) return 0;
      tool->callback = info->lpszText == LPSTR_TEXTCALLBACKW;
      tool->text.clear();
      if (!tool->callback && reinterpret_cast<ULONG_PTR>(info->lpszText) > 0xFFFF)
        for (const char16_t* p = info->lpszText; *p; ++p) tool->text.push_back(*p);
      if (t.shown == key) Show(hwnd, t, key);  // new size and text in place
      return 0;
    }
    case TTM_GETTOOLINFOW: {
      if (!ValidInfo(info)) return FALSE;
      const Tool* tool = Find(t, ToolKey{info->hwnd, info->uId});
      if (!tool) return FALSE;
      FillInfo(*tool, info);
      return TRUE;
    }
    case TTM_GETTEXTW: {
      if (!ValidInfo(info)) return 0;
      const Tool* tool = Find(t, ToolKey{info->hwnd, info->uId});
      const std::u16string text = tool ? TextOf(hwnd, *tool) : std::u16string();
      CopyText(text, info->lpszText, wParam ? wParam : 80);
      return static_cast<LRESULT>(text.size());
    }
    case TTM_GETCURRENTTOOLW: {
      const Tool* tool = t.shown ? Find(t, *t.shown) : nullptr;
      if (!tool) return FALSE;
      if (!info) return TRUE;
      if (!ValidInfo(info)) return FALSE;
      info->hwnd = tool->hwnd;
      info->uId = tool->id;
      FillInfo(*tool, info);
      return TRUE;
    }
    default: return 0;
  }
}

LRESULT TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tip* t = TipOf(hwnd);
  if (!t && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new Tip));
      // Always a pop-up that stays out of the task bar and the activation.
      SetWindowLongPtrW(hwnd, GWL_STYLE,
                        (GetWindowLongPtrW(hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_CHILD)) | WS_POPUP);
      SetWindowLongPtrW(hwnd, GWL_EXSTYLE,
                        GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, 0, 0);
      delete t;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    // The mouse on the tip itself: it makes way.
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      Hide(hwnd, *t);
      t->suppressed = true;
      return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(hwnd, dc, *t);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_TIMER: OnTimer(hwnd, *t, wParam); return 0;
    case WM_SETFONT: t->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    case TTM_ACTIVATE:
      t->active = wParam != 0;
      if (!t->active) {
        Hide(hwnd, *t);
        t->hover.reset();
      }
      return 0;
    case TTM_SETDELAYTIME: {
      const int ms = static_cast<short>(LOWORD(lParam));
      const UINT base = GetDoubleClickTime();
      switch (wParam) {
        case TTDT_AUTOMATIC: {
          const UINT v = ms < 0 ? base : static_cast<UINT>(ms);
          t->initial = v;
          t->autopop = v * 10;
          t->reshow = v / 5;
          break;
        }
        case TTDT_INITIAL: t->initial = ms < 0 ? base : static_cast<UINT>(ms); break;
        case TTDT_AUTOPOP: t->autopop = ms < 0 ? base * 10 : static_cast<UINT>(ms); break;
        case TTDT_RESHOW: t->reshow = ms < 0 ? base / 5 : static_cast<UINT>(ms); break;
        default: break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      switch (wParam) {
        case TTDT_AUTOPOP: return t->autopop;
        case TTDT_RESHOW: return t->reshow;
        default: return t->initial;
      }
    case TTM_RELAYEVENT:
      if (lParam) Relay(hwnd, *t, *reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(t->tools.size());
    case TTM_SETMAXTIPWIDTH: {
      const int old = t->maxWidth;
      t->maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return t->maxWidth;
    case TTM_POP:
      Hide(hwnd, *t);
      t->suppressed = true;
      return 0;
    case TTM_ADDTOOLW:
    case TTM_DELTOOLW:
    case TTM_NEWTOOLRECTW:
    case TTM_UPDATETIPTEXTW:
    case TTM_GETTOOLINFOW:
    case TTM_GETTEXTW:
    case TTM_GETCURRENTTOOLW: return OnToolMessage(hwnd, *t, msg, wParam, lParam);
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

bool RegisterTooltipClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
    wc.lpfnWndProc = TooltipProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = TOOLTIPS_CLASSW;
    return RegisterClassExW(&wc) != 0;
  }();
  return registered;
}

}  // namespace platform::comctl
