// CEdit: an MFC object over an edit control whose operations reach the
// control, and a derived class that sees the control's messages first (as
// the application's typing filters do).
#include <gtest/gtest.h>

#include "platform/mfc/afx.h"
#include "platform/mfc/edit.h"
#include "platform/testing/ui_test_support.h"

namespace {

namespace t = platform::testing;

// Digits only, before the control's own handling.
class DigitsEdit : public CEdit {
 public:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Codes below 0x20 pass through, so Enter still reaches the control; other characters that are
    // not digits are swallowed by returning 0 without calling the base class.
    if (msg == WM_CHAR && wParam >= 0x20 && (wParam < u'0' || wParam > u'9')) return 0;
    return CEdit::WindowProc(msg, wParam, lParam);
  }
};

TEST(MfcEdit, OperationsReachTheControl) {
  t::ResetInput();
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 300, 200,
                              nullptr, nullptr));
  DigitsEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, CRect(5, 5, 250, 150), &parent, 42));
  EXPECT_EQ(edit.GetDlgCtrlID(), 42);
  edit.SetFocus();
  // The filter drops the letter, and Enter becomes a CR LF pair, so the text is "12\r\n3". The
  // second line therefore starts at index 4.
  t::TypeText(u"1a2\r3");
  t::PumpUntilIdle();
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"12\r\n3"));
  EXPECT_EQ(edit.GetLineCount(), 2);
  EXPECT_EQ(edit.LineIndex(1), 4);
  // LineLength takes a character index, not a line number: index 4 lies in the second line, which
  // holds one character.
  EXPECT_EQ(edit.LineLength(4), 1);
  WCHAR line[8] = {};
  EXPECT_EQ(edit.GetLine(0, line, 8), 2);
  // Compares by the returned count, so the check does not depend on a terminator.
  EXPECT_EQ(std::u16string(line, 2), u"12");

  edit.SetSel(0, 2);
  int start = -1, end = -1;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 2);
  // TRUE makes the replacement undoable, which the Undo below relies on.
  edit.ReplaceSel(u"99", TRUE);
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"99\r\n3"));
  EXPECT_TRUE(edit.CanUndo());
  EXPECT_TRUE(edit.Undo());
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"12\r\n3"));

  edit.LimitText(5);
  EXPECT_EQ(edit.GetLimitText(), 5u);
  edit.SetReadOnly(TRUE);
  EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
  EXPECT_TRUE(edit.IsWindowVisible());
  const CPoint p = edit.PosFromChar(1);
  // The point lies slightly inside the character's top left corner; the low word of the answer is
  // the character index.
  EXPECT_EQ(LOWORD(edit.CharFromPos(CPoint(p.x + 1, p.y + 2))), 1);
  edit.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace
