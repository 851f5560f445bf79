// CEdit: the C++ object of an edit control; every operation is the message
// it stands for.
#pragma once

#include "platform/mfc/wnd.h"
#include "platform/user/edit.h"

// Wraps an edit control without adding any fields: text, selection, limits and undo state live in
// the control, and each call reads or changes them there by message. The window must therefore
// exist, normally through Create, before the other methods mean anything. Positions are zero-based
// character indexes, and -1 often stands for the current line or selection. Where a message packs
// two values into one result, some methods split it and others hand it on packed.
class CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_EDITW, nullptr, style, rect, parent, id);
  }

  // The control writes both ends through the pointers, so this form keeps full 32-bit positions.
  void GetSel(int& start, int& end) const {
    DWORD s = 0, e = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
  }
  // Packed result: start in the low word, end in the high word. With 16 bits for each, longer
  // texts need the two-argument form.
  DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
  void SetSel(int start, int end, BOOL noScroll = FALSE) {
    // By the EM_SETSEL convention, 0 and -1 select the whole text, and a start of -1 removes the
    // selection.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    if (!noScroll) SendMessage(EM_SCROLLCARET);
  }
  void SetSel(DWORD selection, BOOL noScroll = FALSE) {
    // The halves are sign-extended so that 0xFFFF arrives as -1: 0xFFFF0000 becomes start 0, end
    // -1, which selects everything. Read unsigned, the end would be 65535 instead. Positions up to
    // 32767 pass unchanged.
    SetSel(static_cast<int>(static_cast<short>(LOWORD(selection))), static_cast<int>(static_cast<short>(HIWORD(selection))),
           noScroll);
  }
  void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE) {
    SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
  }
  void LimitText(int chars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(chars)); }
  void SetLimitText(UINT chars) { SendMessage(EM_SETLIMITTEXT, chars); }
  UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
  void SetPasswordChar(WCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, ch); }
  WCHAR GetPasswordChar() const { return static_cast<WCHAR>(SendMessage(EM_GETPASSWORDCHAR)); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
  BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
  BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
  void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
  void Cut() { SendMessage(WM_CUT); }
  void Copy() { SendMessage(WM_COPY); }
  void Paste() { SendMessage(WM_PASTE); }
  void Clear() { SendMessage(WM_CLEAR); }
  BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  // Gives the character index at which a line starts; -1 asks for the line holding the caret.
  int LineIndex(int line = -1) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line))); }
  // Takes a character index, not a line number. For the length of line n, pass LineIndex(n).
  int LineLength(int index = -1) const {
    return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(index)));
  }
  int LineFromChar(int index = -1) const {
    return static_cast<int>(SendMessage(EM_LINEFROMCHAR, static_cast<WPARAM>(index)));
  }
  // `maxChars` units at most, not terminated (as EM_GETLINE).
  int GetLine(int line, LPWSTR buffer, int maxChars) const {
    if (!buffer || maxChars <= 0) return 0;
    // EM_GETLINE reads the buffer's capacity from its first unit, which is why the buffer needs
    // room for at least one. That unit has 16 bits, so larger sizes are capped: 70000 is sent as
    // 65535, where a plain cast would leave 4464.
    buffer[0] = static_cast<WCHAR>(maxChars > 0xFFFF ? 0xFFFF : maxChars);
    return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer)));
  }
  int GetFirstVisibleLine() const { return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE)); }
  // The message takes its amounts the other way round: characters in wParam, lines in lParam.
  void LineScroll(int lines, int chars = 0) { SendMessage(EM_LINESCROLL, static_cast<WPARAM>(chars), lines); }
  CPoint PosFromChar(UINT index) const {
    const auto p = static_cast<DWORD>(SendMessage(EM_POSFROMCHAR, index));
    // The halves are signed because a character scrolled out of view can lie at a negative
    // position: 0xFFF0 means -16.
    return CPoint(static_cast<short>(LOWORD(p)), static_cast<short>(HIWORD(p)));
  }
  int CharFromPos(CPoint pt) const {
    // The result is not split: EM_CHARFROMPOS packs the character index into the low word and the
    // line into the high word.
    return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y)));
  }
  void SetMargins(UINT left, UINT right) {
    // Both flags are sent, so both margins change together.
    SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(left, right));
  }
  DWORD GetMargins() const { return static_cast<DWORD>(SendMessage(EM_GETMARGINS)); }
};
