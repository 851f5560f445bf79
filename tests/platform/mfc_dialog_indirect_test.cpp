// CDialog::InitModalIndirect: a modal dialog built from an in-memory
// template, its style and size in dialog units read from it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/mfc/dialog.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"

namespace {

class ProbeDialog : public CDialog {
 public:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // Everything is copied to members here, because the window no longer exists once DoModal has
    // returned.
    style = GetStyle();
    ::GetClientRect(m_hWnd, &client);
    char16_t text[32] = {};
    ::GetWindowTextW(m_hWnd, text, 32);
    title = text;
    // Ends the dialog from its own initialisation, so DoModal returns 7 without any input.
    EndDialog(7);
    return TRUE;
  }
  DWORD style = 0;
  RECT client{};
  std::u16string title;
};

TEST(DialogIndirect, StyleSizeAndTitleComeFromTheTemplate) {
  struct Row {
    DWORD style;
    short cx, cy;
    const char16_t* title;
  } rows[] = {
      {WS_POPUP | WS_BORDER | WS_SYSMENU | DS_MODALFRAME | DS_FIXEDSYS, 150, 100, u""},
      {WS_POPUP | WS_CAPTION, 80, 40, u"Title"},
  };
  for (const Row& row : rows) {
    // The zero fill supplies the empty menu and class words and the terminator after the title, so
    // only the header and the title's characters are written.
    std::array<WORD, 64> memory{};
    DLGTEMPLATE header{};
    header.style = row.style;
    header.cx = row.cx;
    header.cy = row.cy;
    std::memcpy(memory.data(), &header, sizeof header);
    // Menu 0, class 0, then the title.
    WORD* title = memory.data() + sizeof header / sizeof(WORD) + 2;
    for (const char16_t* c = row.title; *c; ++c) *title++ = *c;
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(memory.data())));
    EXPECT_EQ(dialog.DoModal(), 7);
    // The mask leaves bits 8 to 15 out of the comparison.
    EXPECT_EQ(dialog.style & 0xFFFF00FFu, row.style & 0xFFFF00FFu);
    // The template's size is that of the client area; a caption or border, as in the second row,
    // comes on top of it.
    EXPECT_EQ(dialog.client.right, platform::DialogUnitsToPixelsX(row.cx));
    EXPECT_EQ(dialog.client.bottom, platform::DialogUnitsToPixelsY(row.cy));
    EXPECT_EQ(dialog.title, row.title);
  }
  CDialog none;
  EXPECT_FALSE(none.InitModalIndirect(nullptr));
}

}  // namespace
