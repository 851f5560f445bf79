// The edit control's window procedure: typing, moves, selection by keys and
// mouse, the clipboard, undo, the EM_ messages, notifications to the parent
// and the input method's composition.
#include "platform/user/edit.h"

#include <algorithm>
#include <cstring>

#include "platform/base/globalmem.h"
#include "platform/gdi/gdi.h"
#include "platform/user/caret.h"
#include "platform/user/clipboard.h"
#include "platform/user/edit_state.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/scroll_bars.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user::edit {

namespace {

// Reads the state pointer that Proc stores in the window's extra bytes. It is null before
// WM_NCCREATE has stored it and after WM_NCDESTROY has cleared it, so Proc tests it before use.
EditState* StateOf(HWND hwnd) { return reinterpret_cast<EditState*>(GetWindowLongPtrW(hwnd, 0)); }

bool ReadOnly(const EditState& e) { return (e.style & ES_READONLY) != 0; }
// A multiline edit is not treated as a password field even if a password character is set, so its
// text is measured and copied as it stands.
bool Password(const EditState& e) { return e.passwordChar && !Multiline(e); }
// GetKeyState sets the top bit of its 16-bit result while the key is down, which makes the value
// negative.
bool Held(int vk) { return GetKeyState(vk) < 0; }

// Sends WM_COMMAND with the control's id in the low word and the notification code in the high
// word. SendMessageW returns only after the parent has handled it, so the parent's handler can
// query or change this edit before the caller's next step. A window without a parent notifies
// nobody.
void Notify(EditState& e, WORD code) {
  HWND parent = GetParent(e.hwnd);
  if (!parent) return;
  const int id = GetDlgCtrlID(e.hwnd);
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code), reinterpret_cast<LPARAM>(e.hwnd));
}

void Repaint(EditState& e) {
  InvalidateRect(e.hwnd, nullptr, TRUE);
}

// After the caret or selection moved without changing the text.
void SelectionMoved(EditState& e, bool scroll = true) {
  // UpdateCaret comes last because scrolling changes where the caret's character lies in the
  // client area. SetSelection passes false for scroll, so the view stays where it is.
  const bool scrolled = scroll && ScrollToCaret(e);
  if (scrolled) UpdateScrollBars(e);
  Repaint(e);
  UpdateCaret(e);
}

// After text[start, start + removed) became `inserted` units: the lines
// again, scrolling, and the notifications in Windows' order (EN_UPDATE
// before the repaint, EN_CHANGE after it). Only the changed lines are
// repainted when nothing moved.
void TextChanged(EditState& e, size_t start, size_t removed, size_t inserted) {
  // The line count and scroll position are saved before the layout changes. Comparing them
  // afterwards shows whether lines were added, removed or scrolled, in which case more than the
  // edited lines must be redrawn.
  const size_t lines = e.layout.Count(), first = e.firstLine;
  const int xOffset = e.xOffset;
  // The text must already hold the change while the layout still describes the old lines, because
  // Update works out the difference from both.
  e.layout.Update(e.text.Text(), start, removed, inserted, e.measure, WrapWidth(e));
  e.modified = true;
  ScrollToCaret(e);
  const bool moved = lines != e.layout.Count() || first != e.firstLine || xOffset != e.xOffset;
  if (moved) UpdateScrollBars(e);
  Notify(e, EN_UPDATE);
  if (moved || (e.style & (ES_CENTER | ES_RIGHT))) {
    Repaint(e);
  } else {
    const int lh = e.measure.LineHeight();
    const auto top = static_cast<long long>(e.layout.LineOf(start)) - static_cast<long long>(e.firstLine);
    const auto bottom = static_cast<long long>(e.layout.LineOf(start + inserted)) - static_cast<long long>(e.firstLine);
    const RECT changed{0, static_cast<LONG>(top * lh), ClientWidth(e), static_cast<LONG>((bottom + 1) * lh)};
    InvalidateRect(e.hwnd, &changed, TRUE);
  }
  // Paints at once instead of waiting for the queue, so the new text is on the screen before
  // EN_CHANGE goes out.
  UpdateWindow(e.hwnd);
  UpdateCaret(e);
  Notify(e, EN_CHANGE);
}

// Typed or pasted text as the control takes it: no control characters,
// line breaks (as CR LF) and tabs only in a multiline edit, a single-line
// edit stops at the first line break, ES_NUMBER keeps digits.
std::u16string Clean(const EditState& e, std::u16string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char16_t c = in[i];
    if (c == u'\r' || c == u'\n') {
      if (!Multiline(e)) break;
      // An existing CR LF is taken as one break. Without the skip its LF would add a second one.
      if (c == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n') ++i;
      out += u"\r\n";
      continue;
    }
    if (c == u'\t' && Multiline(e) && !(e.style & ES_NUMBER)) {
      out += c;
      continue;
    }
    if (c < 0x20 || c == 0x7F) continue;
    if ((e.style & ES_NUMBER) && (c < u'0' || c > u'9')) continue;
    // A half of a pair without the other half is no character.
    if (IsHighSurrogate(c)) {
      if (i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
        out += c;
        out += in[++i];
      }
      continue;
    }
    if (IsLowSurrogate(c)) continue;
    out += c;
  }
  return out;
}

// Replaces the selection with `text` (cleaned), within the limit and, for a
// single-line edit that does not scroll, within its width. Notifies as
// Windows does: EN_MAXTEXT when text was refused, EN_UPDATE before the
// repaint, EN_CHANGE after it.
bool Insert(EditState& e, std::u16string text, bool undoable, bool typing) {
  // The selected units are about to go, so they do not count against the limit. With limit 10, 9
  // units and 3 of them selected, keep is 6 and room is 4. If the text already exceeds the limit,
  // room is 0 instead of wrapping round.
  const size_t keep = e.text.Size() - (e.text.SelEnd() - e.text.SelStart());
  const size_t room = e.limit > keep ? e.limit - keep : 0;
  bool refused = false;
  if (text.size() > room) {
    size_t cut = room;
    // The cut must not leave half a surrogate pair or a CR without its LF, so it moves back one
    // unit when it falls inside either.
    if (cut > 0 && IsLowSurrogate(text[cut]) && IsHighSurrogate(text[cut - 1])) --cut;
    if (cut > 0 && text[cut - 1] == u'\r' && cut < text.size() && text[cut] == u'\n') --cut;
    text.resize(cut);
    refused = true;
  }
  if (!Multiline(e) && !(e.style & ES_AUTOHSCROLL) && !text.empty()) {
    // The width test runs on the whole text as it would look afterwards, with the mask characters
    // in a password edit, since those are what is drawn. Unlike the limit, which shortens the new
    // text, a failure here refuses all of it.
    std::u16string would = e.text.Text();
    would.replace(e.text.SelStart(), e.text.SelEnd() - e.text.SelStart(), text);
    const std::u16string shown = Password(e) ? std::u16string(would.size(), e.passwordChar) : would;
    if (e.measure.Width(shown) > ClientWidth(e) - e.leftMargin - e.rightMargin) {
      text.clear();
      refused = true;
    }
  }
  if (refused) Notify(e, EN_MAXTEXT);
  // Empty text goes on when there is a selection, because that is how DeleteRange removes it.
  if (text.empty() && !e.text.HasSelection()) return false;
  // The range is read before ReplaceSelection, which changes the selection, as TextChanged needs
  // the old extent.
  const size_t start = e.text.SelStart(), removed = e.text.SelEnd() - start;
  e.text.ReplaceSelection(text, undoable, typing);
  e.desiredX = -1;
  TextChanged(e, start, removed, text.size());
  return true;
}

// Deletes by selecting the range and inserting nothing over it, so deletions share Insert's undo
// record and notifications. An empty range returns early and leaves the selection alone, as
// happens when there is nothing left to delete in that direction.
void DeleteRange(EditState& e, size_t from, size_t to) {
  if (ReadOnly(e) || from == to) return;
  e.text.Select(from, to);
  Insert(e, u"", true, false);
}

bool CopySelection(EditState& e) {
  // A password edit refuses to copy, so the text behind the mask does not reach the clipboard.
  // WM_CUT relies on the false result to keep its selection.
  if (Password(e) || !e.text.HasSelection()) return false;
  const std::u16string sel = e.text.Text().substr(e.text.SelStart(), e.text.SelEnd() - e.text.SelStart());
  if (!OpenClipboard(e.hwnd)) return false;
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (sel.size() + 1) * sizeof(char16_t));
  if (h) {
    std::memcpy(GlobalLock(h), sel.c_str(), (sel.size() + 1) * sizeof(char16_t));
    GlobalUnlock(h);
    // Once SetClipboardData succeeds the system owns the block, so it is freed here only on
    // failure.
    if (!SetClipboardData(CF_UNICODETEXT, h)) GlobalFree(h);
  }
  CloseClipboard();
  return true;
}

void Paste(EditState& e) {
  if (ReadOnly(e) || !OpenClipboard(e.hwnd)) return;
  std::u16string text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const char16_t*>(GlobalLock(h))) {
      // The scan for the terminator stops at the block's size, because another program may have
      // stored text without one.
      const size_t max = GlobalSize(h) / sizeof(char16_t);
      size_t n = 0;
      while (n < max && p[n]) ++n;
      text.assign(p, n);
      GlobalUnlock(h);
    }
  }
  // The clipboard is closed before Insert, whose notifications run the parent's code, and that
  // code may want to open the clipboard itself.
  CloseClipboard();
  Insert(e, Clean(e, text), true, false);
}

// The text object reverts its own content and reports the changed range, which goes straight to
// TextChanged. Insert is bypassed, so neither the limit nor the width is tested when old text
// comes back.
bool Undo(EditState& e) {
  if (ReadOnly(e)) return false;
  size_t start, removed, inserted;
  if (!e.text.Undo(start, removed, inserted)) return false;
  TextChanged(e, start, removed, inserted);
  return true;
}

// Select takes the anchor first and the caret second. Extending keeps the old anchor, and
// otherwise both ends land on pos, which leaves no selection.
void MoveTo(EditState& e, size_t pos, bool extend) {
  e.text.Select(extend ? e.text.Anchor() : pos, pos);
  SelectionMoved(e);
}

size_t LineStart(const EditState& e, size_t pos) { return e.layout.At(e.layout.LineOf(pos)).start; }
size_t LineEnd(const EditState& e, size_t pos) { return e.layout.At(e.layout.LineOf(pos)).end; }

// Up / Down by `lines`, keeping the column the caret aimed at.
void MoveLines(EditState& e, long long lines, bool extend) {
  const POINT at = PosFromChar(e, e.text.Caret());
  // Only the first step of a run records x, and a negative value means none is recorded. Passing
  // through a short line therefore does not lose the column for the longer lines after it.
  if (e.desiredX < 0) e.desiredX = at.x;
  const long long line = std::clamp(static_cast<long long>(e.layout.LineOf(e.text.Caret())) + lines, 0LL,
                                    static_cast<long long>(e.layout.Count()) - 1);
  const int lh = e.measure.LineHeight();
  // Aims at the middle of the line, relative to the first visible one. The point may lie outside
  // the client area, since scrolling happens only in SelectionMoved: with height 16, going up from
  // the first visible line gives -16 + 8 = -8.
  const POINT target{e.desiredX, static_cast<int>((line - static_cast<long long>(e.firstLine)) * lh) + lh / 2};
  const int desired = e.desiredX;
  const size_t pos = CharFromPos(e, target);
  e.text.Select(extend ? e.text.Anchor() : pos, pos);
  SelectionMoved(e);
  e.desiredX = desired;
}

void KeyDown(EditState& e, UINT vk) {
  const bool shift = Held(VK_SHIFT), ctrl = Held(VK_CONTROL);
  const size_t caret = e.text.Caret();
  // Any key other than the four vertical ones ends a vertical run, so the next Up or Down records
  // a fresh column.
  if (vk != VK_UP && vk != VK_DOWN && vk != VK_PRIOR && vk != VK_NEXT) e.desiredX = -1;
  switch (vk) {
    case VK_LEFT:
      // A plain arrow with a selection only collapses it to the edge on that side. With Shift or
      // Ctrl the caret moves on from where it is.
      if (!shift && !ctrl && e.text.HasSelection()) return MoveTo(e, e.text.SelStart(), false);
      return MoveTo(e, ctrl ? e.text.PrevWord(caret) : e.text.PrevChar(caret), shift);
    case VK_RIGHT:
      if (!shift && !ctrl && e.text.HasSelection()) return MoveTo(e, e.text.SelEnd(), false);
      return MoveTo(e, ctrl ? e.text.NextWord(caret) : e.text.NextChar(caret), shift);
    case VK_HOME: return MoveTo(e, ctrl ? 0 : LineStart(e, caret), shift);
    case VK_END: return MoveTo(e, ctrl ? e.text.Size() : LineEnd(e, caret), shift);
    case VK_UP:
      // A single-line edit has no line above or below, so Up and Down step one character like Left
      // and Right.
      if (!Multiline(e)) return MoveTo(e, e.text.PrevChar(caret), shift);
      return MoveLines(e, -1, shift);
    case VK_DOWN:
      if (!Multiline(e)) return MoveTo(e, e.text.NextChar(caret), shift);
      return MoveLines(e, 1, shift);
    case VK_PRIOR:
      if (Multiline(e)) MoveLines(e, -static_cast<long long>(VisibleLines(e)), shift);
      return;
    case VK_NEXT:
      if (Multiline(e)) MoveLines(e, static_cast<long long>(VisibleLines(e)), shift);
      return;
    case VK_DELETE:
      if (shift && !ctrl) {
        // The clipboard keys are sent as messages and not called directly, so a procedure that
        // subclasses the edit sees them just like a menu's Cut or Paste.
        SendMessageW(e.hwnd, WM_CUT, 0, 0);
      } else if (e.text.HasSelection()) {
        DeleteRange(e, e.text.SelStart(), e.text.SelEnd());
      } else {
        DeleteRange(e, caret, ctrl ? e.text.NextWord(caret) : e.text.NextChar(caret));
      }
      return;
    case VK_INSERT:
      if (ctrl) SendMessageW(e.hwnd, WM_COPY, 0, 0);
      if (shift) SendMessageW(e.hwnd, WM_PASTE, 0, 0);
      return;
    default: return;
  }
}

// Takes translated characters, where Ctrl plus a letter arrives as a control code. These commands
// come before the read-only test because selecting and copying must still work there. Cut, paste
// and undo test ReadOnly in their own handlers.
void Char(EditState& e, char16_t c) {
  switch (c) {
    case 0x01: e.text.Select(0, e.text.Size()); SelectionMoved(e); return;  // Ctrl+A
    case 0x03: SendMessageW(e.hwnd, WM_COPY, 0, 0); return;                   // Ctrl+C
    case 0x16: SendMessageW(e.hwnd, WM_PASTE, 0, 0); return;                  // Ctrl+V
    case 0x18: SendMessageW(e.hwnd, WM_CUT, 0, 0); return;                    // Ctrl+X
    case 0x1A: SendMessageW(e.hwnd, WM_UNDO, 0, 0); return;                   // Ctrl+Z
    default: break;
  }
  if (ReadOnly(e)) return;
  const size_t caret = e.text.Caret();
  // 0x08 is Backspace and 0x7F is what Ctrl+Backspace produces, which deletes back to the start of
  // the previous word.
  if (c == 0x08 || c == 0x7F) {
    if (e.text.HasSelection()) return DeleteRange(e, e.text.SelStart(), e.text.SelEnd());
    return DeleteRange(e, c == 0x08 ? e.text.PrevChar(caret) : e.text.PrevWord(caret), caret);
  }
  if (IsHighSurrogate(c)) {
    // A character outside the basic plane arrives as two messages. The first half waits here,
    // because Clean would drop it on its own, and both are inserted together when the second
    // arrives.
    e.pendingHigh = c;
    return;
  }
  std::u16string typed;
  if (IsLowSurrogate(c)) {
    if (!e.pendingHigh) return;
    typed = {e.pendingHigh, c};
  } else {
    typed = std::u16string(1, c);
  }
  e.pendingHigh = 0;
  if (c == u'\n') typed = u"\r";
  const std::u16string clean = Clean(e, typed);
  // Without this return a key that yields no text, such as Escape or a letter in an ES_NUMBER
  // edit, would reach Insert with an empty string and delete the selection.
  if (clean.empty()) return;
  Insert(e, clean, true, true);
}

// Answers the dialog manager's question about which keys the control wants. A single-line edit
// leaves Enter, Escape and Tab to the dialog. lParam may be null when no particular key is being
// asked about.
LRESULT GetDlgCode(const EditState& e, LPARAM lParam) {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (!Multiline(e)) return code;
  code |= DLGC_WANTALLKEYS;
  const auto* msg = reinterpret_cast<const MSG*>(lParam);
  if (msg && msg->message == WM_KEYDOWN) {
    // Enter goes to the dialog unless the edit wants it; Escape always does,
    // and Ctrl+Tab leaves the edit.
    if ((msg->wParam == VK_RETURN && !(e.style & ES_WANTRETURN)) || msg->wParam == VK_ESCAPE ||
        (msg->wParam == VK_TAB && Held(VK_CONTROL)))
      code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
  }
  return code;
}

void SetSelection(EditState& e, WPARAM wStart, LPARAM lEnd) {
  const long long len = static_cast<long long>(e.text.Size());
  // Both values are cut to 32 bits and read as signed, so 0xFFFFFFFF counts as -1 whether or not
  // the caller sign-extended it. Start 0 with end -1 selects everything, and start -1 drops the
  // selection at the caret. With 5 units, 2 and 100 select from 2 to 5.
  const long long start = static_cast<int>(static_cast<DWORD>(wStart));
  long long end = static_cast<int>(static_cast<DWORD>(lEnd));
  if (start == -1) {
    e.text.Select(e.text.Caret(), e.text.Caret());
  } else {
    // Negative and too large both mean the end, as the unsigned values do.
    const auto clamp = [&](long long v) { return static_cast<size_t>(v < 0 || v > len ? len : v); };
    if (end < -1) end = len;
    e.text.Select(clamp(start), clamp(end == -1 ? len : end));
  }
  SelectionMoved(e, false);
}

void Ime(EditState& e, UINT msg, LPARAM lParam) {
  HIMC imc = ImmGetContext(e.hwnd);
  if (msg == WM_IME_STARTCOMPOSITION) {
    POINT p = PosFromChar(e, e.text.Caret());
    COMPOSITIONFORM form{CFS_POINT, p, RECT{0, 0, 0, 0}};
    ImmSetCompositionWindow(imc, &form);
    // The candidate list is placed one line below the caret so that it does not cover the text
    // being composed.
    CANDIDATEFORM cand{0, CFS_CANDIDATEPOS, POINT{p.x, p.y + e.measure.LineHeight()}, RECT{0, 0, 0, 0}};
    ImmSetCandidateWindow(imc, &cand);
    return;
  }
  // Reached when composing ends, or when an update carries neither a composition nor a result
  // string. The text drawn so far is dropped and the edit repainted.
  if (msg == WM_IME_ENDCOMPOSITION || !(lParam & (GCS_COMPSTR | GCS_RESULTSTR))) {
    if (e.composition.empty()) return;
    e.composition.clear();
    SelectionMoved(e);
    return;
  }
  auto read = [&](DWORD which) {
    // The first call asks only for the size, in bytes. An error comes back negative and yields an
    // empty string.
    const LONG bytes = ImmGetCompositionStringW(imc, which, nullptr, 0);
    std::u16string s(bytes > 0 ? static_cast<size_t>(bytes) / sizeof(char16_t) : 0, u'\0');
    if (!s.empty()) ImmGetCompositionStringW(imc, which, s.data(), static_cast<DWORD>(bytes));
    return s;
  };
  if (lParam & GCS_RESULTSTR) {
    e.composition.clear();
    if (!ReadOnly(e)) {
      // Insert returns false without repainting when nothing changed, so SelectionMoved must then
      // wipe the composition that was still on the screen.
      if (!Insert(e, Clean(e, read(GCS_RESULTSTR)), true, false)) SelectionMoved(e);
    } else {
      SelectionMoved(e);
    }
    return;
  }
  if (ReadOnly(e)) return;
  // Shown where it will go (over the selection's start), but not text.
  if (e.text.HasSelection()) DeleteRange(e, e.text.SelStart(), e.text.SelEnd());
  e.composition = read(GCS_COMPSTR);
  e.compositionCursor = (lParam & GCS_CURSORPOS) ? ImmGetCompositionStringW(imc, GCS_CURSORPOS, nullptr, 0) : 0;
  // A negative error result or a cursor beyond the string is brought back into the range from 0 to
  // the composition's length.
  e.compositionCursor = std::clamp(e.compositionCursor, 0, static_cast<int>(e.composition.size()));
  SelectionMoved(e);
}

// Changes the window's own style and not the copy in EditState, so callers read the style back
// into e->style afterwards.
void SetStyleBit(HWND hwnd, DWORD bit, bool on) {
  const auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(on ? (style | bit) : (style & ~bit)));
}

void Scroll(EditState& e, WORD code, bool vertical) {
  if (!vertical || !Multiline(e)) return;
  const long long page = static_cast<long long>(VisibleLines(e));
  switch (code) {
    case SB_LINEUP: ScrollLines(e, -1); break;
    case SB_LINEDOWN: ScrollLines(e, 1); break;
    case SB_PAGEUP: ScrollLines(e, -page); break;
    case SB_PAGEDOWN: ScrollLines(e, page); break;
    case SB_TOP: ScrollLines(e, -static_cast<long long>(e.firstLine)); break;
    case SB_BOTTOM: ScrollLines(e, static_cast<long long>(e.layout.Count())); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The position is asked for because the message itself carries only 16 bits of it, too few
      // for a long text. nTrackPos is an absolute line, hence the subtraction of firstLine.
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(e.hwnd, SB_VERT, &si);
      ScrollLines(e, static_cast<long long>(si.nTrackPos) - static_cast<long long>(e.firstLine));
      break;
    }
    default: return;
  }
  Notify(e, EN_VSCROLL);
}

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // The window owns this state from here until WM_NCDESTROY. The style is read before Clean and
    // Relayout, which depend on it, and a font is selected before the first layout measures
    // anything.
    auto* e = new EditState;
    e->hwnd = hwnd;
    e->style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    if (e->style & ES_PASSWORD) e->passwordChar = u'*';
    e->measure.SetFont(nullptr);
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(e));
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // lpszName can hold an atom instead of a string pointer, and an atom must not be read as text.
    if (cs && cs->lpszName && !IsAtom(cs->lpszName)) e->text.SetText(Clean(*e, cs->lpszName));
    Relayout(*e);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  EditState* e = StateOf(hwnd);
  if (!e) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      // The slot is cleared before the delete, so a message that arrives later finds null and goes
      // to DefWindowProcW instead of freed memory.
      SetWindowLongPtrW(hwnd, 0, 0);
      delete e;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SIZE:
      // The wrap width and the visible range follow the client size, so lines are rebuilt first
      // and the scroll position, bars and caret are derived from them.
      Relayout(*e);
      ScrollToCaret(*e);
      UpdateScrollBars(*e);
      Repaint(*e);
      UpdateCaret(*e);
      return 0;
    case WM_STYLECHANGED:
      if (wParam == static_cast<WPARAM>(GWL_STYLE)) e->style = reinterpret_cast<const STYLESTRUCT*>(lParam)->styleNew;
      Relayout(*e);
      Repaint(*e);
      return 0;
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<LPCWSTR>(lParam);
      // Text set this way bypasses Insert, so the limit is not applied and EN_MAXTEXT is not sent.
      // It also counts as unmodified.
      e->text.SetText(text ? Clean(*e, text) : std::u16string());
      e->firstLine = 0;
      e->xOffset = 0;
      e->modified = false;
      e->composition.clear();
      Relayout(*e);
      UpdateScrollBars(*e);
      // A single-line edit tells its parent, as Windows does; a multiline one
      // does not.
      if (!Multiline(*e)) Notify(*e, EN_UPDATE);
      Repaint(*e);
      UpdateCaret(*e);
      if (!Multiline(*e)) Notify(*e, EN_CHANGE);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      if (!buf || wParam == 0) return 0;
      // wParam counts the terminator too. With 5 units of text and a buffer of 4, 3 units and a
      // zero are written and 3 is returned.
      const size_t n = std::min<size_t>(e->text.Size(), wParam - 1);
      std::memcpy(buf, e->text.Text().data(), n * sizeof(char16_t));
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e->text.Size());
    case WM_SETFONT:
      e->font = reinterpret_cast<HFONT>(wParam);
      e->measure.SetFont(e->font);
      Relayout(*e);
      if (e->focused) {
        // A caret's height is fixed when it is created, so a new font needs a new caret while the
        // edit has the focus.
        CreateCaret(hwnd, nullptr, 1, e->measure.LineHeight());
        ShowCaret(hwnd);
      }
      UpdateCaret(*e);
      if (LOWORD(lParam)) Repaint(*e);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e->font);
    // Claims the background as erased, so filling it is left to Paint.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(*e, dc, ps.rcPaint);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ENABLE: Repaint(*e); return 0;
    case WM_SETFOCUS:
      e->focused = true;
      // The caret is shared by all windows of the thread, so it exists here only between gaining
      // and losing the focus. It is positioned before it is shown.
      CreateCaret(hwnd, nullptr, 1, e->measure.LineHeight());
      UpdateCaret(*e);
      ShowCaret(hwnd);
      if (e->text.HasSelection()) Repaint(*e);
      Notify(*e, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e->focused = false;
      e->dragging = false;
      e->composition.clear();
      DestroyCaret();
      if (e->text.HasSelection()) Repaint(*e);
      Notify(*e, EN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE: return GetDlgCode(*e, lParam);
    case WM_KEYDOWN: KeyDown(*e, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR:
    case WM_IME_CHAR: Char(*e, static_cast<char16_t>(wParam)); return 0;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    // These are not passed to DefWindowProcW, which on Windows would send the result string again
    // as WM_IME_CHAR messages and so insert it twice.
    case WM_IME_ENDCOMPOSITION: Ime(*e, msg, lParam); return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      const size_t pos = CharFromPos(*e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      e->text.Select((wParam & MK_SHIFT) ? e->text.Anchor() : pos, pos);
      e->dragging = true;
      e->desiredX = -1;
      // Capture keeps the mouse messages coming when the pointer leaves the window, so a drag can
      // go on past its edge. WM_CAPTURECHANGED ends the drag if another window takes over.
      SetCapture(hwnd);
      SelectionMoved(*e);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e->dragging && (wParam & MK_LBUTTON)) {
        const size_t pos = CharFromPos(*e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // Most small movements stay on the same character, and this test spares a full repaint for
        // those.
        if (pos != e->text.Caret()) {
          e->text.Select(e->text.Anchor(), pos);
          SelectionMoved(*e);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (e->dragging) {
        e->dragging = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: e->dragging = false; return 0;
    case WM_LBUTTONDBLCLK: {
      const auto word = e->text.WordAt(CharFromPos(*e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
      e->text.Select(word.first, word.second);
      SelectionMoved(*e);
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (!Multiline(*e)) return DefWindowProcW(hwnd, msg, wParam, lParam);
      // A positive delta means the wheel turned away from the user, which scrolls up. One notch of
      // 120 gives -3 lines.
      ScrollLines(*e, -3LL * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: Scroll(*e, LOWORD(wParam), msg == WM_VSCROLL); return 0;
    case WM_COPY: CopySelection(*e); return 0;
    case WM_CUT:
      if (!ReadOnly(*e) && CopySelection(*e)) DeleteRange(*e, e->text.SelStart(), e->text.SelEnd());
      return 0;
    case WM_CLEAR:
      if (e->text.HasSelection()) DeleteRange(*e, e->text.SelStart(), e->text.SelEnd());
      return 0;
    case WM_PASTE: Paste(*e); return 0;
    case WM_UNDO:
    case EM_UNDO: return Undo(*e) ? TRUE : FALSE;
    case EM_CANUNDO: return e->text.CanUndo() ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: e->text.EmptyUndo(); return 0;
    case EM_GETSEL: {
      const auto start = static_cast<DWORD>(e->text.SelStart()), end = static_cast<DWORD>(e->text.SelEnd());
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
      // The packed result has 16 bits for each end, so larger positions return -1 and the caller
      // must use the two pointers, which receive the full values.
      return (start > 0xFFFF || end > 0xFFFF) ? -1 : MAKELONG(start, end);
    }
    case EM_SETSEL: SetSelection(*e, wParam, lParam); return 0;
    case EM_REPLACESEL: {
      const auto* text = reinterpret_cast<LPCWSTR>(lParam);
      // wParam decides whether the change can be undone. ReadOnly is not tested, so a program can
      // still change a read-only edit.
      Insert(*e, Clean(*e, text ? text : u""), wParam != 0, false);
      return 0;
    }
    case EM_SCROLLCARET:
      if (ScrollToCaret(*e)) {
        UpdateScrollBars(*e);
        Repaint(*e);
      }
      UpdateCaret(*e);
      return TRUE;
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer than a new limit stays, and Insert
      // then finds no room for more.
      e->limit = wParam ? static_cast<size_t>(wParam) : (Multiline(*e) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e->limit);
    case EM_SETPASSWORDCHAR:
      if (Multiline(*e)) return 0;
      e->passwordChar = static_cast<char16_t>(wParam);
      SetStyleBit(hwnd, ES_PASSWORD, wParam != 0);
      e->style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
      Repaint(*e);
      UpdateCaret(*e);
      return 0;
    case EM_GETPASSWORDCHAR: return e->passwordChar;
    case EM_SETREADONLY:
      SetStyleBit(hwnd, ES_READONLY, wParam != 0);
      e->style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
      Repaint(*e);
      return TRUE;
    case EM_GETMODIFY: return e->modified ? TRUE : FALSE;
    case EM_SETMODIFY: e->modified = wParam != 0; return 0;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(e->layout.Count());
    case EM_GETFIRSTVISIBLELINE: return Multiline(*e) ? static_cast<LRESULT>(e->firstLine) : 0;
    case EM_LINEINDEX: {
      const auto line = static_cast<long long>(static_cast<int>(static_cast<DWORD>(wParam)));
      // A negative wParam means the line with the caret. A number past the last line returns -1.
      const size_t index = line < 0 ? e->layout.LineOf(e->text.Caret()) : static_cast<size_t>(line);
      if (index >= e->layout.Count()) return -1;
      return static_cast<LRESULT>(e->layout.At(index).start);
    }
    case EM_LINEFROMCHAR: {
      const auto pos = static_cast<long long>(static_cast<int>(static_cast<DWORD>(wParam)));
      return static_cast<LRESULT>(e->layout.LineOf(pos < 0 ? e->text.SelStart() : static_cast<size_t>(pos)));
    }
    case EM_LINELENGTH: {
      const auto pos = static_cast<long long>(static_cast<int>(static_cast<DWORD>(wParam)));
      // wParam is a character position and not a line number. The length leaves out the line
      // break, because a Line ends before it.
      const size_t at = pos < 0 ? e->text.SelStart() : std::min(static_cast<size_t>(pos), e->text.Size());
      const Line& l = e->layout.At(e->layout.LineOf(at));
      return static_cast<LRESULT>(l.end - l.start);
    }
    case EM_GETLINE: {
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      if (!buf || wParam >= e->layout.Count()) return 0;
      WORD room;
      // On entry the buffer's first WORD holds its capacity in characters, so it is read before
      // the copy overwrites it. No terminator is written, and the caller must use the returned
      // count.
      std::memcpy(&room, buf, sizeof room);
      const Line& l = e->layout.At(wParam);
      const size_t n = std::min<size_t>(room, l.end - l.start);
      std::memcpy(buf, e->text.Text().data() + l.start, n * sizeof(char16_t));
      return static_cast<LRESULT>(n);
    }
    case EM_LINESCROLL:
      if (Multiline(*e)) ScrollLines(*e, static_cast<int>(static_cast<LONG>(lParam)));
      return TRUE;
    case EM_SCROLL:
      Scroll(*e, static_cast<WORD>(wParam), true);
      return TRUE;
    case EM_POSFROMCHAR: {
      // The position just past the last character is valid, since the caret can stand there.
      if (wParam > e->text.Size()) return -1;
      const POINT p = PosFromChar(*e, wParam);
      return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))));
    }
    case EM_CHARFROMPOS: {
      const size_t pos = CharFromPos(*e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      const size_t line = e->layout.LineOf(pos);
      return static_cast<LRESULT>(
          static_cast<DWORD>(MAKELONG(static_cast<WORD>(pos), static_cast<WORD>(Multiline(*e) ? line : 0))));
    }
    case EM_SETMARGINS:
      // Each half of lParam counts only if its flag is set in wParam, so one margin can change
      // alone. Lines are rebuilt because the margins narrow the space for text.
      if (wParam & EC_LEFTMARGIN) e->leftMargin = LOWORD(lParam) == EC_USEFONTINFO ? 1 : LOWORD(lParam);
      if (wParam & EC_RIGHTMARGIN) e->rightMargin = HIWORD(lParam) == EC_USEFONTINFO ? 1 : HIWORD(lParam);
      Relayout(*e);
      Repaint(*e);
      return 0;
    case EM_GETMARGINS: return MAKELONG(e->leftMargin, e->rightMargin);
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = RECT{e->leftMargin, 0, ClientWidth(*e) - e->rightMargin, ClientHeight(*e)};
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// Must run before the first edit window is created, since creation looks the class up by name.
void RegisterEditClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK and double-clicking could not
  // select a word. CS_GLOBALCLASS lets other modules create the control too.
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = Proc;
  // Room for the EditState pointer at offset 0. The system fills extra bytes with zero, which is
  // why StateOf gives null at first.
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  wc.lpszClassName = WC_EDITW;
  RegisterClassExW(&wc);
}

}  // namespace platform::user::edit
