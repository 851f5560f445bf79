// GetOpenFileNameW: what the caller asked reaches the chooser (here the
// test's answer), the answer comes back as Windows would give it, and while
// the dialog is open the windows it belongs to take no input.
#include <gtest/gtest.h>

#include "platform/base/lasterror.h"
#include "platform/shell/commdlg.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"

namespace {

class OpenFileDialog : public ::testing::Test {
 protected:
  ~OpenFileDialog() override { platform::SetOpenFileHandler(nullptr); }
  BOOL Ask(std::optional<std::u16string> answer, DWORD chars = MAX_PATH) {
    platform::SetOpenFileHandler([this, answer](const platform::OpenFileRecord& record) {
      asked_.push_back(record);
      return answer;
    });
    ofn_.lStructSize = sizeof(ofn_);
    ofn_.hwndOwner = nullptr;
    ofn_.lpstrFilter = u"Pictures\0*.png;*.jpg\0All\0*.*\0";
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = chars;
    ofn_.lpstrTitle = u"Open";
    ofn_.Flags = OFN_HIDEREADONLY;
    return GetOpenFileNameW(&ofn_);
  }

  OPENFILENAMEW ofn_{};
  WCHAR file_[MAX_PATH] = {};
  std::vector<platform::OpenFileRecord> asked_;
};

TEST_F(OpenFileDialog, TheChoiceComesBackInWindowsFormWithItsNameAndType) {
  ASSERT_TRUE(Ask(u"/home/user/my pictures/sea.view.PNG"));
  EXPECT_EQ(std::u16string(file_), u"\\home\\user\\my pictures\\sea.view.PNG");
  EXPECT_EQ(std::u16string(file_ + ofn_.nFileOffset), u"sea.view.PNG");
  EXPECT_EQ(std::u16string(file_ + ofn_.nFileExtension), u"PNG");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].title, u"Open");
  EXPECT_EQ(asked_[0].flags, OFN_HIDEREADONLY);
  using Filter = std::pair<std::u16string, std::u16string>;
  EXPECT_EQ(asked_[0].filters, (std::vector<Filter>{{u"Pictures", u"*.png;*.jpg"}, {u"All", u"*.*"}}));
}

TEST_F(OpenFileDialog, CancelAndAShortBufferGiveFalse) {
  struct Case {
    const char* label;
    std::optional<std::u16string> answer;
    DWORD chars;
    DWORD error;
  };
  const Case cases[] = {
      {"cancelled", std::nullopt, MAX_PATH, 0},
      {"buffer too small", u"/tmp/a_long_file_name.png", 10, FNERR_BUFFERTOOSMALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(Ask(c.answer, c.chars));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
  OPENFILENAMEW wrong{};
  wrong.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameW(&wrong));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

// The headless back end has no chooser to show: the dialog is cancelled at
// once, without waiting for anyone.
TEST_F(OpenFileDialog, HeadlessWithoutAnAnswerIsCancelled) {
  platform::SetOpenFileHandler(nullptr);
  WCHAR file[MAX_PATH] = u"start.png";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// ---- the windows the dialog belongs to ---------------------------------------

// A window that closes when it loses the activation, as menus and the skin
// chooser do, when it carries this property.
constexpr char16_t kClosesOnDeactivation[] = u"closes on deactivation";

LRESULT CALLBACK HeldWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCACTIVATE && !wParam && ::GetPropW(hwnd, kClosesOnDeactivation))
    ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

class HeldWindows : public OpenFileDialog {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = HeldWindowProc;
    wc.lpszClassName = u"HeldWindow";
    ASSERT_TRUE(::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  }
  ~HeldWindows() override {
    for (HWND h : made_)
      if (::IsWindow(h)) ::DestroyWindow(h);
    platform::testing::PumpUntilIdle();
  }
  HWND Make(DWORD style, HWND owner, int left) {
    const HWND h = ::CreateWindowExW(0, u"HeldWindow", u"", style | WS_VISIBLE, left, 100, 200, 150, owner, nullptr,
                                     nullptr, nullptr);
    made_.push_back(h);
    return h;
  }
  BOOL AskOwnedBy(HWND owner, std::function<void()> whileOpen) {
    platform::SetOpenFileHandler([&](const platform::OpenFileRecord&) -> std::optional<std::u16string> {
      ++asked_;
      whileOpen();
      return std::nullopt;
    });
    WCHAR file[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    return GetOpenFileNameW(&ofn);
  }

  std::vector<HWND> made_;
  int asked_ = 0;
};

// While the dialog is open, the owner and every popup it owns, directly or
// through another popup, are disabled, and the popup that was active closes
// as it loses the activation to the dialog; windows of no concern, and one
// that was disabled already, are left as they were. Afterwards everything
// comes back and the owner is the active window.
TEST_F(HeldWindows, TheOwnerAndItsPopupsTakeNoInputWhileItIsOpenAndComeBackAfter) {
  const HWND owner = Make(WS_OVERLAPPEDWINDOW, nullptr, 0);
  const HWND closing = Make(WS_POPUP, owner, 50);
  const HWND staying = Make(WS_POPUP, owner, 100);
  const HWND ofStaying = Make(WS_POPUP, staying, 150);
  const HWND disabled = Make(WS_POPUP | WS_DISABLED, owner, 200);
  const HWND other = Make(WS_OVERLAPPEDWINDOW, nullptr, 300);
  // Activated last, as a popup is when it opens.
  ::SetActiveWindow(closing);
  ::SetPropW(closing, kClosesOnDeactivation, reinterpret_cast<HANDLE>(1));
  platform::testing::PumpUntilIdle();
  ASSERT_EQ(::GetActiveWindow(), closing);

  struct Row {
    const char* what;
    HWND window;
    bool enabledWhileOpen;
    bool enabledAfter;
  };
  const Row rows[] = {
      {"owner", owner, false, true},
      {"a popup it owns", staying, false, true},
      {"a popup of that popup", ofStaying, false, true},
      {"a popup disabled before", disabled, false, false},
      {"another window", other, true, true},
  };
  std::vector<bool> whileOpen;
  bool closedWhileOpen = false;
  HWND activeWhileOpen = closing;
  EXPECT_FALSE(AskOwnedBy(owner, [&] {
    for (const Row& row : rows) whileOpen.push_back(::IsWindowEnabled(row.window) != FALSE);
    activeWhileOpen = ::GetActiveWindow();
    // The chooser's loop goes on dispatching the thread's messages.
    platform::testing::PumpUntilIdle();
    closedWhileOpen = !::IsWindow(closing);
  }));
  ASSERT_EQ(asked_, 1);
  ASSERT_EQ(whileOpen.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].what);
    EXPECT_EQ(whileOpen[i], rows[i].enabledWhileOpen);
    EXPECT_EQ(::IsWindowEnabled(rows[i].window) != FALSE, rows[i].enabledAfter);
  }
  EXPECT_EQ(activeWhileOpen, nullptr);
  EXPECT_TRUE(closedWhileOpen) << "the active popup did not close when the dialog took the activation";
  EXPECT_EQ(::GetActiveWindow(), owner);
}

// The dialog's loop dispatches the thread's messages; one of them (the
// second click of a double click on what opened it) asks for the dialog
// again. That request is cancelled at once, asks nobody and leaves the open
// dialog's hold as it was; once the dialog is closed the next request is
// asked again.
TEST_F(HeldWindows, ASecondRequestWhileOneIsOpenIsCancelledAtOnce) {
  const HWND owner = Make(WS_OVERLAPPEDWINDOW, nullptr, 0);
  ::SetActiveWindow(owner);
  BOOL second = TRUE;
  int askedInside = 0;
  bool ownerEnabledAfterSecond = true;
  EXPECT_FALSE(AskOwnedBy(owner, [&] {
    // Asked again from inside: the second request reached the dialog.
    if (asked_ > 1) return;
    WCHAR file[MAX_PATH] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    second = GetOpenFileNameW(&ofn);
    askedInside = asked_;
    ownerEnabledAfterSecond = ::IsWindowEnabled(owner) != FALSE;
  }));
  EXPECT_FALSE(second);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(askedInside, 1) << "the second request was asked while the first was open";
  EXPECT_FALSE(ownerEnabledAfterSecond);
  EXPECT_TRUE(::IsWindowEnabled(owner));
  EXPECT_FALSE(AskOwnedBy(owner, [] {}));
  EXPECT_EQ(asked_, 2);
}

}  // namespace
