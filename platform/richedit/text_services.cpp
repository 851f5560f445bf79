/*
 * A plain-text editing engine that has no window of its own and works through an ITextHost.
 * Messages enter at TxSendMessage, which hands keys and characters to OnKeyDown and OnChar. User
 * edits, pastes and EM_REPLACESEL go through Insert, which enforces the length limit, while
 * TxSetText replaces the whole text directly. Edits end in Changed, which rebuilds the line layout
 * before it scrolls, places the caret, repaints and notifies the host; pure caret moves end in
 * SelectionMoved. Paragraph ends are held as a single "\r" and become "\r\n" on the way out
 * through the clipboard and WM_GETTEXT.
 */
#include "platform/richedit/text_services.h"

#include <algorithm>
#include <cstring>

#include "platform/base/globalmem.h"
#include "platform/base/module.h"
#include "platform/gdi/gdi.h"
#include "platform/richedit/text_services_object.h"
#include "platform/user/clipboard.h"
#include "platform/user/user.h"

const IID IID_ITextServices = {0x8D33F740, 0xCF58, 0x11CE, {0xA8, 0x9D, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};
const IID IID_ITextHost = {0xC5BDD8D0, 0xD26E, 0x11CE, {0xA8, 0x9E, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};

namespace platform::richedit {

namespace {

// Every property bit that is a state (the others announce a change).
constexpr DWORD kStateBits = TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_READONLY | TXTBIT_SHOWACCELERATOR |
                             TXTBIT_USEPASSWORD | TXTBIT_HIDESELECTION | TXTBIT_SAVESELECTION | TXTBIT_AUTOWORDSEL |
                             TXTBIT_VERTICAL | TXTBIT_WORDWRAP | TXTBIT_ALLOWBEEP | TXTBIT_DISABLEDRAG;
constexpr int kTwipsPerInch = 1440;

// The high bit of GetKeyState means the key is down; the low bit is the toggle state and must not
// count.
bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

// The host reference taken here lasts until the destructor. Relayout comes last because it needs
// the property bits, font and alignment that the host supplies first.
TextServices::TextServices(ITextHost* host) : host_(host) {
  host_->AddRef();
  host_->TxGetPropertyBits(kStateBits, &bits_);
  host_->TxGetMaxLength(&maxLength_);
  host_->TxGetBackStyle(&backStyle_);
  ReadCharFormat();
  ReadParaFormat();
  Relayout();
}

TextServices::~TextServices() {
  if (font_) DeleteObject(font_);
  host_->Release();
}

HRESULT TextServices::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The out pointer is already null here, so a refused interface never leaves a stale pointer with
  // the caller.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ITextServices)) return E_NOINTERFACE;
  *object = static_cast<ITextServices*>(this);
  AddRef();
  return S_OK;
}

// The count is copied to a local because refs_ no longer exists after delete this.
ULONG TextServices::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// ---- formats and properties --------------------------------------------------------------------

void TextServices::ReadCharFormat() {
  // If the host gives no format, the current font, effects and colour stay as they are.
  const CHARFORMATW* format = nullptr;
  if (FAILED(host_->TxGetCharFormat(&format)) || !format) return;
  effects_ = format->dwEffects;
  color_ = format->crTextColor;
  // The negative height asks for character height rather than cell height: 200 twips give
  // MulDiv(200, 96, 1440) = 13, so lfHeight becomes -13.
  LOGFONTW font{};
  // Twips to pixels at the screen's 96 dots an inch.
  font.lfHeight = -MulDiv(format->yHeight, 96, kTwipsPerInch);
  font.lfWeight = (effects_ & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  // The weight lies beyond the end of a plain CHARFORMATW, so it is read only when cbSize shows
  // the larger structure and the mask marks the field as valid. A weight of 0 keeps the value
  // derived from the bold effect.
  if (format->cbSize >= sizeof(CHARFORMAT2W) && (format->dwMask & CFM_WEIGHT)) {
    const auto* two = static_cast<const CHARFORMAT2W*>(format);
    if (two->wWeight) font.lfWeight = two->wWeight;
  }
  font.lfItalic = (effects_ & CFE_ITALIC) ? 1 : 0;
  font.lfUnderline = (effects_ & CFE_UNDERLINE) ? 1 : 0;
  font.lfStrikeOut = (effects_ & CFE_STRIKEOUT) ? 1 : 0;
  font.lfCharSet = format->bCharSet;
  font.lfPitchAndFamily = format->bPitchAndFamily;
  std::memcpy(font.lfFaceName, format->szFaceName, sizeof(font.lfFaceName));
  // The copy takes the whole array, terminated or not, so the last element is forced to zero.
  font.lfFaceName[LF_FACESIZE - 1] = 0;
  HFONT made = CreateFontIndirectW(&font);
  if (!made) return;
  // The measurer switches to the new font before the old one is deleted, so it is never left
  // holding a deleted handle. If creation failed, the old font stays in use.
  measure_.SetFont(made);
  if (font_) DeleteObject(font_);
  font_ = made;
}

void TextServices::ReadParaFormat() {
  const PARAFORMAT* format = nullptr;
  if (FAILED(host_->TxGetParaFormat(&format)) || !format) return;
  if (format->dwMask & PFM_ALIGNMENT) alignment_ = format->wAlignment;
}

HRESULT TextServices::OnTxPropertyBitsChange(DWORD mask, DWORD bits) {
  // Only states named in the mask change. With mask READONLY | CHARFORMATCHANGE and bits 0, the
  // read-only state is cleared, the other states survive, and the change bit triggers a re-read
  // below without being stored.
  const DWORD states = mask & kStateBits;
  bits_ = (bits_ & ~states) | (bits & states);
  if (mask & TXTBIT_CHARFORMATCHANGE) ReadCharFormat();
  if (mask & TXTBIT_PARAFORMATCHANGE) ReadParaFormat();
  if (mask & TXTBIT_MAXLENGTHCHANGE) host_->TxGetMaxLength(&maxLength_);
  if (mask & TXTBIT_BACKSTYLECHANGE) host_->TxGetBackStyle(&backStyle_);
  Relayout();
  PlaceCaret();
  Repaint();
  return S_OK;
}

HRESULT TextServices::OnTxInPlaceActivate(LPCRECT) {
  active_ = true;
  Relayout();
  return S_OK;
}

HRESULT TextServices::OnTxInPlaceDeactivate() {
  active_ = false;
  return S_OK;
}

// ---- editing -----------------------------------------------------------------------------------

std::u16string TextServices::Clean(std::u16string_view text) const {
  // Brings text to the internal form, with one "\r" for each paragraph end: "a\r\nb\nc" becomes
  // "a\rb\rc". A single-line text is cut at the first line break and keeps just "a".
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (!Multiline()) break;
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u'\r';
      continue;
    }
    out += c;
  }
  return out;
}

// Replaces the selection with as much of the text as fits, so an empty text deletes the selection.
// Returns true only if the whole text went in.
bool TextServices::Insert(std::u16string_view text, bool undoable, bool typing) {
  const size_t selected = text_.SelEnd() - text_.SelStart();
  // Selected characters are about to go, so they count as room: limit 10, size 8 and 3 selected
  // leave 10 - 5 = 5. The comparison comes first because the unsigned subtraction would wrap if
  // the text were already over the limit.
  const size_t room = text_.Size() - selected >= maxLength_ ? 0 : maxLength_ - (text_.Size() - selected);
  std::u16string_view fits = text.substr(0, std::min(text.size(), room));
  // Never half a pair.
  if (!fits.empty() && fits.size() < text.size() && user::edit::IsHighSurrogate(fits.back())) fits.remove_suffix(1);
  // When nothing fits, the selection is left alone rather than deleted.
  if (fits.empty() && !text.empty()) return false;
  if (fits.empty() && selected == 0) return true;
  text_.ReplaceSelection(fits, undoable, typing);
  Changed();
  return fits.size() == text.size();
}

void TextServices::Changed() {
  // The line layout must match the new text before the scroll position and caret are worked out
  // from it.
  Relayout();
  desiredX_ = -1;
  ScrollToCaret();
  PlaceCaret();
  Repaint();
  RequestResize();
  SelectionMoved();
}

// desiredX_ is the column that vertical moves aim for, with -1 meaning unset. Up, Down and the
// page keys pass keepColumn, so crossing a short line does not lose the original column; other
// moves reset it.
void TextServices::SelectionMoved(bool keepColumn) {
  if (!keepColumn) desiredX_ = -1;
  ScrollToCaret();
  PlaceCaret();
  Repaint();
  if (!(eventMask_ & ENM_SELCHANGE)) return;
  SELCHANGE notice{};
  notice.nmhdr.code = EN_SELCHANGE;
  notice.chrg = {static_cast<LONG>(text_.SelStart()), static_cast<LONG>(text_.SelEnd())};
  const size_t length = text_.SelEnd() - text_.SelStart();
  // The length is in UTF-16 units, so one character stored as a surrogate pair is reported as
  // SEL_MULTICHAR.
  notice.seltyp = length == 0 ? SEL_EMPTY : length == 1 ? SEL_TEXT : SEL_TEXT | SEL_MULTICHAR;
  host_->TxNotify(EN_SELCHANGE, &notice);
}

// Offsets past the end are clamped and a negative end means the end of the text: in a text of 10,
// (0, -1) selects everything and (5, 100) selects 5 to 10.
void TextServices::SetSelection(LONG from, LONG to) {
  const size_t end = text_.Size();
  // cpMin -1: no selection (the caret stays at the end of the old one).
  if (from < 0) {
    text_.Select(text_.SelEnd(), text_.SelEnd());
  } else {
    const size_t a = std::min<size_t>(static_cast<size_t>(from), end);
    const size_t b = to < 0 ? end : std::min<size_t>(static_cast<size_t>(to), end);
    text_.Select(a, b);
  }
  SelectionMoved();
}

// The cut commands delete the selection only after this returns true, so a password text or a
// clipboard that cannot be opened loses nothing.
bool TextServices::Copy() {
  if (Password() || !text_.HasSelection()) return false;
  std::u16string selected = text_.Text().substr(text_.SelStart(), text_.SelEnd() - text_.SelStart());
  // The clipboard takes paragraph ends as "\r\n".
  std::u16string out;
  for (char16_t c : selected) out += c == u'\r' ? std::u16string(u"\r\n") : std::u16string(1, c);
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (out.size() + 1) * sizeof(char16_t))) {
    std::memcpy(GlobalLock(h), out.c_str(), (out.size() + 1) * sizeof(char16_t));
    GlobalUnlock(h);
    // Once SetClipboardData succeeds the system owns the block, so it is freed here only on
    // failure.
    if (!SetClipboardData(CF_UNICODETEXT, h)) GlobalFree(h);
  }
  CloseClipboard();
  return true;
}

void TextServices::Paste() {
  if (ReadOnly() || !OpenClipboard(nullptr)) return;
  std::u16string text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const char16_t*>(GlobalLock(h))) {
      // The scan is bounded by the block size because clipboard data may lack a terminator.
      const size_t max = GlobalSize(h) / sizeof(char16_t);
      size_t n = 0;
      while (n < max && p[n]) ++n;
      text.assign(p, n);
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  Insert(Clean(text), true, false);
}

void TextServices::OnChar(char16_t c) {
  if (ReadOnly()) return;
  if (c == u'\r' || c == u'\n') {
    pendingHigh_ = 0;
    if (Multiline()) Insert(u"\r", true, true);
    return;
  }
  // Control characters are keys, not text.
  if (c < 0x20 || c == 0x7F) return;
  // Characters outside the BMP arrive as two messages. The high half waits in pendingHigh_ so that
  // Insert gets the pair as one text and the length limit cannot split it: D83D then DE00 go in
  // together. A low half with nothing waiting is dropped.
  if (user::edit::IsHighSurrogate(c)) {
    pendingHigh_ = c;
    return;
  }
  if (user::edit::IsLowSurrogate(c)) {
    if (!pendingHigh_) return;
    const char16_t pair[2] = {pendingHigh_, c};
    pendingHigh_ = 0;
    Insert(std::u16string_view(pair, 2), true, true);
    return;
  }
  pendingHigh_ = 0;
  Insert(std::u16string_view(&c, 1), true, true);
}

// Returns 0 for a key dealt with here and 1 for one left to the host, which TxSendMessage reports
// as S_FALSE.
LRESULT TextServices::OnKeyDown(UINT key) {
  const bool shift = KeyHeld(VK_SHIFT);
  const bool control = KeyHeld(VK_CONTROL);
  const size_t caret = text_.Caret();
  auto moveTo = [&](size_t pos, bool keepColumn = false) {
    // With Shift held the anchor stays and only the caret end moves; otherwise both go to the new
    // position.
    text_.Select(shift ? text_.Anchor() : pos, pos);
    SelectionMoved(keepColumn);
  };
  auto lineMove = [&](long long lines) {
    // The column is taken from the caret on the first vertical move and reused until something
    // resets it.
    if (desiredX_ < 0) desiredX_ = PosFromChar(caret).x;
    const long long line = static_cast<long long>(layout_.LineOf(caret)) + lines;
    const long long last = static_cast<long long>(layout_.Count()) - 1;
    const size_t target = static_cast<size_t>(std::clamp(line, 0LL, last));
    const int lh = std::max(1, measure_.LineHeight());
    const RECT client = Client();
    // The row is relative to the first visible line and may be negative, hence the signed casts.
    // With firstLine_ 2, target 5 and a line height of 16, y is client.top + 48.
    const POINT at{desiredX_, client.top + (static_cast<int>(target) - static_cast<int>(firstLine_)) * lh};
    moveTo(CharFromPos(at), true);
  };
  switch (key) {
    case VK_LEFT:
      // Without Shift, an arrow key collapses a selection to its edge instead of moving on: with 3
      // to 7 selected, Left goes to 3 and Right to 7.
      if (!shift && text_.HasSelection()) moveTo(text_.SelStart());
      else moveTo(control ? text_.PrevWord(caret) : text_.PrevChar(caret));
      return 0;
    case VK_RIGHT:
      if (!shift && text_.HasSelection()) moveTo(text_.SelEnd());
      else moveTo(control ? text_.NextWord(caret) : text_.NextChar(caret));
      return 0;
    case VK_UP: lineMove(-1); return 0;
    case VK_DOWN: lineMove(1); return 0;
    case VK_PRIOR: lineMove(-static_cast<long long>(std::max<size_t>(1, VisibleLines()))); return 0;
    case VK_NEXT: lineMove(static_cast<long long>(std::max<size_t>(1, VisibleLines()))); return 0;
    case VK_HOME: moveTo(control ? 0 : layout_.At(layout_.LineOf(caret)).start); return 0;
    case VK_END: moveTo(control ? text_.Size() : layout_.At(layout_.LineOf(caret)).end); return 0;
    case VK_BACK:
      if (ReadOnly()) return 0;
      // With nothing selected, the neighbouring character or word is selected first, so the
      // deletion runs through the same Insert path as any other edit.
      if (!text_.HasSelection()) text_.Select(control ? text_.PrevWord(caret) : text_.PrevChar(caret), caret);
      Insert(u"", true, false);
      return 0;
    case VK_DELETE:
      if (ReadOnly()) return 0;
      if (shift) {
        if (Copy()) Insert(u"", true, false);
        return 0;
      }
      if (!text_.HasSelection()) text_.Select(caret, control ? text_.NextWord(caret) : text_.NextChar(caret));
      Insert(u"", true, false);
      return 0;
    case VK_INSERT:
      if (control) Copy();
      else if (shift) Paste();
      return 0;
    default: break;
  }
  if (!control) return 1;
  switch (key) {
    case 'A':
      text_.Select(0, text_.Size());
      SelectionMoved();
      return 0;
    case 'C': Copy(); return 0;
    case 'X':
      if (!ReadOnly() && Copy()) Insert(u"", true, false);
      return 0;
    case 'V': Paste(); return 0;
    case 'Z': {
      size_t start = 0, removed = 0, inserted = 0;
      if (!ReadOnly() && text_.Undo(start, removed, inserted)) Changed();
      return 0;
    }
    default: return 1;
  }
}

// ---- messages ----------------------------------------------------------------------------------

HRESULT TextServices::TxSendMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // S_FALSE marks a message not handled here; the result is still written, as 0, in that case.
  LRESULT answer = 0;
  HRESULT handled = S_OK;
  switch (msg) {
    case WM_KEYDOWN:
      if (OnKeyDown(static_cast<UINT>(wParam)) != 0) handled = S_FALSE;
      break;
    case WM_CHAR:
    case WM_IME_CHAR: OnChar(static_cast<char16_t>(wParam)); break;
    case WM_SETFOCUS:
      focused_ = true;
      // The caret has to exist before it can be placed and shown; its height is kept to at least
      // one pixel.
      host_->TxCreateCaret(nullptr, 1, std::max(1, measure_.LineHeight()));
      PlaceCaret();
      host_->TxShowCaret(TRUE);
      Repaint();
      break;
    case WM_KILLFOCUS:
      focused_ = false;
      host_->TxShowCaret(FALSE);
      Repaint();
      break;
    case EM_EXSETSEL: {
      if (const auto* range = reinterpret_cast<const CHARRANGE*>(lParam)) SetSelection(range->cpMin, range->cpMax);
      answer = static_cast<LRESULT>(text_.SelEnd());
      break;
    }
    case EM_SETSEL: SetSelection(static_cast<LONG>(wParam), static_cast<LONG>(lParam)); break;
    case EM_EXGETSEL:
      if (auto* range = reinterpret_cast<CHARRANGE*>(lParam)) {
        range->cpMin = static_cast<LONG>(text_.SelStart());
        range->cpMax = static_cast<LONG>(text_.SelEnd());
      }
      break;
    case EM_GETSEL:
      if (auto* start = reinterpret_cast<DWORD*>(wParam)) *start = static_cast<DWORD>(text_.SelStart());
      if (auto* end = reinterpret_cast<DWORD*>(lParam)) *end = static_cast<DWORD>(text_.SelEnd());
      // The packed answer has 16 bits for each offset, so larger values are capped at 65535; the
      // pointers above receive the full values.
      answer = MAKELONG(std::min<size_t>(text_.SelStart(), 0xFFFF), std::min<size_t>(text_.SelEnd(), 0xFFFF));
      break;
    case EM_REPLACESEL: {
      // The program's own replacement: a read-only text takes it too.
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      Insert(Clean(text ? std::u16string_view(text) : std::u16string_view()), wParam != 0, false);
      break;
    }
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      TxSetText(text);
      answer = TRUE;
      break;
    }
    case WM_GETTEXTLENGTH: {
      const std::u16string& text = text_.Text();
      // Each "\r" counts twice to match the "\r\n" that WM_GETTEXT writes: "a\rb" has length 4.
      answer = static_cast<LRESULT>(text.size() + std::count(text.begin(), text.end(), u'\r'));
      break;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      const size_t room = static_cast<size_t>(wParam);
      if (!buffer || room == 0) break;
      std::u16string out;
      for (char16_t c : text_.Text()) out += c == u'\r' ? std::u16string(u"\r\n") : std::u16string(1, c);
      // One place is kept for the terminator: a buffer of 3 receives "ab" from "abcd", and the
      // answer is 2.
      const size_t n = std::min(out.size(), room - 1);
      std::copy_n(out.data(), n, buffer);
      buffer[n] = 0;
      answer = static_cast<LRESULT>(n);
      break;
    }
    case EM_GETLANGOPTIONS: answer = static_cast<LRESULT>(langOptions_); break;
    case EM_SETLANGOPTIONS:
      langOptions_ = static_cast<DWORD>(lParam);
      answer = 1;
      break;
    case EM_GETEVENTMASK: answer = static_cast<LRESULT>(eventMask_); break;
    case EM_SETEVENTMASK:
      // The answer is the previous mask, so it must be read before the new one is stored.
      answer = static_cast<LRESULT>(eventMask_);
      eventMask_ = static_cast<DWORD>(lParam);
      break;
    case EM_CANUNDO: answer = text_.CanUndo() ? 1 : 0; break;
    case EM_UNDO: {
      size_t start = 0, removed = 0, inserted = 0;
      if (!ReadOnly() && text_.Undo(start, removed, inserted)) {
        Changed();
        answer = 1;
      }
      break;
    }
    case WM_COPY: Copy(); break;
    case WM_CUT:
      if (!ReadOnly() && Copy()) Insert(u"", true, false);
      break;
    case WM_PASTE: Paste(); break;
    default: handled = S_FALSE; break;
  }
  if (result) *result = answer;
  return handled;
}

HRESULT TextServices::TxGetText(BSTR* text) {
  // An empty text gives a null BSTR with S_OK, which COM treats as an empty string. Otherwise the
  // caller owns the returned string.
  if (!text) return E_INVALIDARG;
  *text = text_.Size() ? SysAllocStringLen(text_.Text().data(), static_cast<UINT>(text_.Size())) : nullptr;
  return text_.Size() && !*text ? E_OUTOFMEMORY : S_OK;
}

HRESULT TextServices::TxSetText(LPCWSTR text) {
  // Unlike Insert, this ignores the length limit and the read-only state. The undo record is
  // emptied because it describes the replaced text, and scrolling is reset before Changed brings
  // the caret into view.
  text_.SetText(Clean(text ? std::u16string_view(text) : std::u16string_view()));
  text_.EmptyUndo();
  firstLine_ = 0;
  xOffset_ = 0;
  Changed();
  return S_OK;
}

HRESULT TextServices::TxGetDropTarget(IDropTarget** target) {
  if (target) *target = nullptr;
  return E_NOTIMPL;
}

}  // namespace platform::richedit

// Aggregation is refused, and a host is required because the constructor calls it at once. The
// caller takes over the object's initial reference, as no AddRef is made here.
extern "C" HRESULT CreateTextServices(IUnknown* outer, ITextHost* host, IUnknown** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!host) return E_INVALIDARG;
  auto* services = new (std::nothrow) platform::richedit::TextServices(host);
  if (!services) return E_OUTOFMEMORY;
  *object = services;
  return S_OK;
}

namespace {
// The program finds the text services in either rich-edit library by name.
const bool g_richEditExports = [] {
  // The initialiser runs during static initialisation, and the constant exists only to make that
  // happen. Both library names lead to the same function.
  platform::RegisterSystemExport("msftedit.dll", "CreateTextServices", reinterpret_cast<FARPROC>(&CreateTextServices));
  platform::RegisterSystemExport("riched20.dll", "CreateTextServices", reinterpret_cast<FARPROC>(&CreateTextServices));
  return true;
}();
}  // namespace
