/*
 * Runs the native edit window that stands in for a drawn edit while the user types. Typed
 * characters, pasted text and input-method results take separate ways in, but while a filter or
 * auction kind is set they all pass FilterInsertion, which sees the current text, the selection
 * and the new piece. What gets in raises EN_CHANGE, and OnChildNotify then copies the whole text
 * to the owner. That call and the key calls can end this object's life, so the code around them
 * checks OwnerCallOut before it reads a member again.
 */
#include "dui/controls/native_edit.h"

#include "dui/controls/dui_edit.h"
#include "dui/controls/edit_filter.h"
#include "platform/base/globalmem.h"
#include "platform/user/clipboard.h"
#include "platform/user/edit_text.h"
#include "platform/user/input.h"

namespace {

bool CtrlHeld() { return ::GetKeyState(VK_CONTROL) < 0; }

CString ClipboardText(HWND owner) {
  CString text;
  if (!::OpenClipboard(owner)) return text;
  if (HANDLE handle = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const char16_t*>(::GlobalLock(handle))) {
      // The block's size bounds the search, so a text without a closing zero is not read past its
      // end.
      const size_t max = ::GlobalSize(handle) / sizeof(char16_t);
      size_t length = 0;
      while (length < max && units[length]) ++length;
      text = CString(units, static_cast<int>(length));
      ::GlobalUnlock(handle);
    }
  }
  ::CloseClipboard();
  return text;
}

// Taken before a call that may reach the owner's handler (a text change
// notice, a key): the handler may delete the owner, and with it this native
// object, or take the native window away (a move, a first back colour, a
// new font). The object is touched afterwards only while Kept() says so.
class OwnerCallOut {
 public:
  explicit OwnerCallOut(const CVarkelEdit4Dui* edit)
      : m_edit(edit), m_owner(edit->GetOwnerEdit()), m_hadOwner(edit->GetOwnerEdit() != nullptr) {}
  bool Kept() const {
    if (!m_hadOwner) return true;  // nobody to call
    CDuiEdit* owner = m_owner;
    // The owner must still exist and still hold this very object; an owner that has made another
    // native edit since then counts as lost.
    return owner && owner->GetNativeEdit() == m_edit;
  }

 private:
  // Only compared, never followed, because the object may be gone by then.
  const CVarkelEdit4Dui* m_edit;
  DuiWeakRef<CDuiEdit> m_owner;
  bool m_hadOwner;
};

}  // namespace

CVarkelEdit4Dui::CVarkelEdit4Dui(CDuiEdit* owner) : m_pOwner(owner) {}
CVarkelEdit4Dui::~CVarkelEdit4Dui() = default;

bool CVarkelEdit4Dui::Filters() const {
  CDuiEdit* owner = m_pOwner;
  return !GetAuctionKind().IsEmpty() || (owner && owner->GetFilter() != kEditFilterNone);
}

CString CVarkelEdit4Dui::WindowText() const {
  CString text;
  GetWindowText(text);
  return text;
}

void CVarkelEdit4Dui::GetSelection(int& start, int& end) const {
  DWORD s = 0, e = 0;
  ::SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}

// The filter judges the insertion against the whole text and the selection it would replace. When
// nothing is kept the method returns early, so the selected text is not deleted.
void CVarkelEdit4Dui::InsertFiltered(const CString& insert) {
  // The read-only style stops typing but not EM_REPLACESEL, so it has to be checked here.
  if (GetStyle() & ES_READONLY) return;
  CDuiEdit* owner = m_pOwner;
  const int filter = owner ? owner->GetFilter() : kEditFilterNone;
  int start = 0, end = 0;
  GetSelection(start, end);
  const CString kept = FilterInsertion(WindowText(), start, end, insert, filter, GetAuctionKind(), CtrlHeld());
  if (kept.IsEmpty()) return;
  const OwnerCallOut callOut(this);
  ReplaceSel(kept, TRUE);
  if (callOut.Kept()) SendMessage(EM_SCROLLCARET);
}

// WM_CHAR brings one UTF-16 unit at a time, and the filter must see whole characters. U+1F600
// comes as 0xD83D, which is held back, and then 0xDE00, which is joined to it and filtered as one
// insertion of two units. A second half without a first is dropped, and an ordinary character
// clears a first half left waiting.
LRESULT CVarkelEdit4Dui::OnChar(WPARAM wParam, LPARAM lParam) {
  const auto unit = static_cast<char16_t>(wParam);
  if (!Filters()) return CEdit::WindowProc(WM_CHAR, wParam, lParam);
  if (platform::user::edit::IsHighSurrogate(unit)) {
    m_pendingHigh = unit;
    return 0;
  }
  CString typed(unit);
  if (platform::user::edit::IsLowSurrogate(unit)) {
    if (!m_pendingHigh) return 0;
    typed = CString(m_pendingHigh) + typed;
  }
  m_pendingHigh = 0;
  CDuiEdit* owner = m_pOwner;
  int start = 0, end = 0;
  GetSelection(start, end);
  const CString kept = FilterInsertion(WindowText(), start, end, typed, owner ? owner->GetFilter() : kEditFilterNone,
                                       GetAuctionKind(), CtrlHeld());
  if (kept.IsEmpty()) return 0;
  // A character taken goes on as typed, so the edit handles it as its own.
  const OwnerCallOut callOut(this);
  for (int i = 0; i < typed.GetLength() && callOut.Kept(); ++i) CEdit::WindowProc(WM_CHAR, typed[i], lParam);
  return 0;
}

// Replaces the edit's own paste, so it must itself respect the read-only style and the single-line
// rule. In a single-line edit "12\r\n34" comes in as "12".
LRESULT CVarkelEdit4Dui::OnPaste() {
  if (GetStyle() & ES_READONLY) return 0;
  CString text = ClipboardText(m_hWnd);
  // A single-line edit takes the text up to the first line break.
  if (!(GetStyle() & ES_MULTILINE)) {
    for (int i = 0; i < text.GetLength(); ++i) {
      if (text[i] == u'\r' || text[i] == u'\n') {
        text = text.Left(i);
        break;
      }
    }
  }
  InsertFiltered(text);
  return 0;
}

// With a filter set, the finished text must not reach the edit by itself. The message is passed on
// with lParam 0, which tells the edit of no result string, and the text is then read from the
// input context and inserted through the filter.
LRESULT CVarkelEdit4Dui::OnImeComposition(WPARAM wParam, LPARAM lParam) {
  if (!(lParam & GCS_RESULTSTR) || !Filters()) return CEdit::WindowProc(WM_IME_COMPOSITION, wParam, lParam);
  // The composition ends here whether or not anything is kept; the edit
  // drops the composition it was showing.
  CEdit::WindowProc(WM_IME_COMPOSITION, wParam, 0);
  if (GetStyle() & ES_READONLY) return 0;
  HIMC context = ::ImmGetContext(m_hWnd);
  // The first call only asks for the size, in bytes: 6 bytes make 3 units. An error comes back
  // negative and leaves the result empty.
  const LONG bytes = ::ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
  std::u16string result(bytes > 0 ? static_cast<size_t>(bytes) / sizeof(char16_t) : 0, u'\0');
  if (!result.empty())
    ::ImmGetCompositionStringW(context, GCS_RESULTSTR, result.data(), static_cast<DWORD>(bytes));
  ::ImmReleaseContext(m_hWnd, context);
  InsertFiltered(CString(result));
  return 0;
}

LRESULT CVarkelEdit4Dui::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP: {
      CDuiEdit* owner = m_pOwner;
      if (owner) {
        const OwnerCallOut callOut(this);
        const UINT key = static_cast<UINT>(wParam);
        const UINT repeat = LOWORD(lParam);
        const UINT flags = HIWORD(lParam);
        const BOOL handled = msg == WM_KEYDOWN ? owner->OnKeyDown(key, repeat, flags) : owner->OnKeyUp(key, repeat, flags);
        // Kept() comes first because m_hWnd may be read only while the object lives. IsWindow
        // covers an object that is still held but whose window was destroyed.
        if (!callOut.Kept() || !::IsWindow(m_hWnd) || handled) return 0;
      }
      return CEdit::WindowProc(msg, wParam, lParam);
    }
    case WM_CHAR: return OnChar(wParam, lParam);
    case WM_PASTE:
      if (!Filters()) break;
      return OnPaste();
    case WM_IME_COMPOSITION: return OnImeComposition(wParam, lParam);
    default: break;
  }
  return CEdit::WindowProc(msg, wParam, lParam);
}

// Runs before the message is dispatched, so returning TRUE swallows the key: neither the owner's
// OnKeyDown nor the edit sees it.
BOOL CVarkelEdit4Dui::PreTranslateMessage(MSG* msg) {
  CDuiEdit* owner = m_pOwner;
  if (msg && msg->hwnd == m_hWnd && msg->message == WM_KEYDOWN && owner && owner->IsFocusControl() &&
      owner->GetFilter() == kEditFilterFloatD) {
    int start = 0, end = 0;
    GetSelection(start, end);
    if (FloatDKeyRemovesDot(static_cast<UINT>(msg->wParam), WindowText(), start, end)) return TRUE;
  }
  return CEdit::PreTranslateMessage(msg);
}

BOOL CVarkelEdit4Dui::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
    CDuiEdit* owner = m_pOwner;
    // The text is read before the owner is called, and afterwards only the parameter `result` is
    // used, since this object may be deleted by then.
    if (owner && ::IsWindow(m_hWnd)) owner->OnNativeTextChange(WindowText());
    if (result) *result = 0;
    return TRUE;
  }
  return CEdit::OnChildNotify(msg, wParam, lParam, result);
}

// ---- colour edit ------------------------------------------------------------

CColorEdit::CColorEdit(CDuiEdit* owner, const CColorRef& back, const CColorRef& text, BOOL transparent)
    : CVarkelEdit4Dui(owner), m_clrBack(back), m_clrText(text), m_bTransparent(transparent) {
  EnableToolTips(TRUE);
}

CColorEdit::~CColorEdit() {
  for (auto& [color, brush] : m_brushes) ::DeleteObject(brush);
}

// The system does not delete a brush returned for a colour message, so the map keeps it for later
// paints and the destructor frees it.
HBRUSH CColorEdit::BrushFor(COLORREF color) {
  auto it = m_brushes.find(color);
  if (it == m_brushes.end()) it = m_brushes.emplace(color, ::CreateSolidBrush(color)).first;
  return it->second;
}

void CColorEdit::SetBackColor(COLORREF color) {
  m_clrBack = CColorRef(color);
  BrushFor(color);
  if (m_hWnd) Invalidate();
}

BOOL CColorEdit::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // An edit that is read-only or disabled asks with WM_CTLCOLORSTATIC instead of WM_CTLCOLOREDIT;
  // both get the same colours.
  if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    const COLORREF back = m_clrBack.GetColor();
    // Transparent concerns only the ground behind the letters; the brush returned below still
    // fills the window with the back colour.
    if (m_bTransparent) ::SetBkMode(dc, TRANSPARENT);
    else ::SetBkColor(dc, back);
    ::SetTextColor(dc, m_clrText.GetColor());
    if (result) *result = reinterpret_cast<LRESULT>(BrushFor(back));
    return TRUE;
  }
  return CVarkelEdit4Dui::OnChildNotify(msg, wParam, lParam, result);
}

// ---- auction edit -----------------------------------------------------------

CAuctionEdit::CAuctionEdit(CDuiEdit* owner, const CColorRef& back, const CColorRef& text, BOOL transparent,
                           const CString& kind)
    : CColorEdit(owner, back, text, transparent), m_strKind(kind) {}
CAuctionEdit::~CAuctionEdit() = default;
