// "wkeview": the key-to-character table without the engine, then real pages
// under a private Xvfb: a page named with "file://" relative to the program
// folder shows its colours in the dialog and tells the parent its title,
// document-ready and loading-finished (message 14), typed keys reach it one
// character each, the IME's candidate window opens below the caret of the
// focused field and its text reaches the field, "response" 0 keeps input
// away, and the factory entry's release stops the engine. Skipped without
// Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dui/advanced/web_controls.h"
#include "dui/advanced/wke_view.h"
#include "dui/core/control_factory.h"
#include "platform/user/input.h"
#include "platform/web/web_view.h"
#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/advanced/web_support.h"

namespace {

using namespace advtest;

TEST(WkeKeyCharacter, KeysGiveTheirCharacterAndNavigationKeysNone) {
  struct KeyCase {
    UINT key;
    bool shift;
    bool capsLock;
    UINT character;
  };
  const KeyCase cases[] = {
      {'A', false, false, u'a'}, {'A', true, false, u'A'},   {'A', false, true, u'A'},  {'2', false, false, u'2'},
      {'2', true, false, u'@'},  {VK_OEM_4, true, false, u'{'}, {VK_SPACE, false, false, u' '},
      {VK_BACK, false, false, 8}, {VK_RETURN, false, false, 13},
      {VK_LEFT, false, false, 0}, {VK_UP, false, false, 0},  {VK_RIGHT, false, false, 0}, {VK_DOWN, false, false, 0},
      {VK_HOME, false, false, 0}, {VK_END, false, false, 0}, {VK_PRIOR, false, false, 0}, {VK_NEXT, false, false, 0},
      {VK_INSERT, false, false, 0}, {VK_DELETE, false, false, 0}, {VK_SHIFT, true, false, 0},
      {VK_F5, false, false, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    BYTE state[256] = {};
    if (c.shift) state[VK_SHIFT] = 0x80;
    if (c.capsLock) state[VK_CAPITAL] = 0x01;
    EXPECT_EQ(WkeKeyCharacter(c.key, state), c.character);
  }
}

// The dialog's handler takes message 14 and frees the loading record.
class WebViewHandler : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString&, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != CDuiWkeView::kMessage) return 0;
    notices.push_back(wParam);
    if (wParam == CDuiWkeView::kTitleChanged) titles.emplace_back(reinterpret_cast<LPCWSTR>(lParam));
    if (wParam == CDuiWkeView::kLoadingFinished) {
      auto* info = reinterpret_cast<LoadingFinishInfo*>(lParam);
      results.push_back(info->result);
      std::free(info);
    }
    if (onNotice) onNotice(wParam);
    return 0;
  }
  bool Saw(WPARAM notice) const { return std::find(notices.begin(), notices.end(), notice) != notices.end(); }
  std::vector<WPARAM> notices;
  std::vector<std::u16string> titles;
  std::vector<int> results;
  std::function<void(WPARAM)> onNotice;
};

constexpr COLORREF kPageBack = RGB(0x10, 0xA0, 0x60);
// Long enough for the engine to run what it had queued.
constexpr DWORD kQuietMs = 400;

class WkeViewTest : public webtest::WebEngineTest {
 protected:
  void SetUp() override {
    WebEngineTest::SetUp();
    if (!Started()) return;
    env_->Dui().AddControlFactory(NewWkeViewFactoryEntry());
    env_->Folder().Write("web/page.htm",
                         "<html><head><title>Page</title></head><body style='margin:0;background:#10a060'>"
                         "<input id=f style='width:150px' onfocus='document.title=\"focus\"' oninput='document.title=\"[\"+this.value+\"]\"'>"
                         "</body></html>");
  }

  void Open(const std::string& attributes) {
    dialog_ = MakeBodyDialog("<wkeview name=\"wv\" pos=\"10,10,-10,-10\" " + attributes + "/>", 300, 200);
    dialog_->SetDuiHandler(&handler_);
    view_ = ControlAs<CDuiWkeView>(*dialog_, u"wv");
    ASSERT_NE(view_, nullptr);
    ASSERT_TRUE(view_->IsReady()) << "the view was not created at its first layout";
    ASSERT_TRUE(webtest::WaitFor([&] { return !handler_.results.empty(); }, webtest::kLoadTimeoutMs));
  }

  std::u16string Title() { return webtest::TakeText(view_->GetView()->GetTitle()); }

  WebViewHandler handler_;
  CDuiWkeView* view_ = nullptr;
};

TEST_F(WkeViewTest, ProgramFolderPageShowsAndTellsTheParent) {
  Open("url=\"file://web\\page.htm\"");
  EXPECT_EQ(handler_.results.front(), kWebLoadSucceeded);
  ASSERT_TRUE(webtest::WaitFor([&] { return handler_.Saw(CDuiWkeView::kTitleChanged); }));
  EXPECT_TRUE(handler_.Saw(CDuiWkeView::kNavigation));
  EXPECT_TRUE(handler_.Saw(CDuiWkeView::kTitleChanged));
  EXPECT_TRUE(handler_.Saw(CDuiWkeView::kDocumentReady));
  ASSERT_FALSE(handler_.titles.empty());
  EXPECT_EQ(handler_.titles.back(), u"Page");
  // The url field takes the engine's URL.
  EXPECT_EQ(std::u16string(view_->GetUrl().GetString()), FileUrl("web/page.htm"));

  t::PixelImage image;
  ASSERT_TRUE(webtest::WaitFor([&] {
    view_->OnControlTimer();
    t::PumpUntilIdle();
    image = Capture(dialog_->m_hWnd);
    return image.ColorAt(150, 150) == kPageBack;
  })) << std::hex << image.ColorAt(150, 150);
  t::WritePng(image, PngPath("wke_view_page.png"));
  EXPECT_EQ(image.ColorAt(5, 5), kDialogBack);
}

TEST_F(WkeViewTest, TypedKeysReachThePageOnceEach) {
  Open("url=\"file://web\\page.htm\"");
  HWND host = view_->GetHWND();
  ASSERT_TRUE(::IsWindow(host));
  t::Click(host, POINT{20, 10});
  // The engine hands mouse events on one at a time, so keys could overtake
  // the click that focuses the field.
  ASSERT_TRUE(webtest::WaitFor([&] { return Title() == u"focus"; }));
  // a, @, Left, Z -> "aZ@"; Home, Delete -> "Z@"; End, Backspace -> "Z".
  t::KeyPress('A');
  t::KeyDown(VK_SHIFT);
  t::KeyPress('2');
  t::KeyUp(VK_SHIFT);
  t::KeyPress(VK_LEFT);
  t::KeyDown(VK_SHIFT);
  t::KeyPress('Z');
  t::KeyUp(VK_SHIFT);
  for (UINT key : {VK_HOME, VK_DELETE, VK_END, VK_BACK}) t::KeyPress(key);
  EXPECT_TRUE(webtest::WaitFor([&] { return Title() == u"[Z]"; })) << platform::Utf16ToUtf8(Title());
}

TEST_F(WkeViewTest, ImeCandidateWindowOpensBelowTheCaretOfTheFocusedField) {
  Open("url=\"file://web\\page.htm\"");
  HWND host = view_->GetHWND();
  t::Click(host, POINT{20, 10});
  ASSERT_TRUE(webtest::WaitFor([&] { return Title() == u"focus"; }));
  for (int i = 0; i < 4; ++i) t::KeyPress('M');
  ASSERT_TRUE(webtest::WaitFor([&] { return Title() == u"[mmmm]"; })) << platform::Utf16ToUtf8(Title());
  // The engine reports the caret a moment after the text changed.
  RECT caret{};
  ASSERT_TRUE(webtest::WaitFor([&] { return view_->GetView()->GetCaretRect(&caret) == S_OK && caret.left > 20; }));

  t::ImeCompose(u"ㄊ", 1);
  t::PumpUntilIdle();
  CANDIDATEFORM form{};
  HIMC context = ::ImmGetContext(host);
  ASSERT_TRUE(::ImmGetCandidateWindow(context, 0, &form));
  ::ImmReleaseContext(host, context);
  EXPECT_EQ(form.dwIndex, 0u);
  EXPECT_EQ(form.dwStyle, static_cast<DWORD>(CFS_EXCLUDE));
  // Below the caret, which stands after the typed text inside the field
  // (the page's top left corner, 150 pixels wide).
  EXPECT_EQ(form.ptCurrentPos.x, caret.left);
  EXPECT_EQ(form.ptCurrentPos.y, caret.bottom);
  EXPECT_GT(form.ptCurrentPos.x, 20);
  EXPECT_LT(form.ptCurrentPos.x, 150);
  EXPECT_GT(form.ptCurrentPos.y, 8);
  EXPECT_LT(form.ptCurrentPos.y, 40);
  EXPECT_EQ(form.rcArea.left, caret.left);
  EXPECT_EQ(form.rcArea.top, caret.top);
  EXPECT_EQ(form.rcArea.right, caret.right);
  EXPECT_EQ(form.rcArea.bottom, caret.bottom);

  t::ImeCommit(u"台");
  EXPECT_TRUE(webtest::WaitFor([&] { return Title() == u"[mmmm台]"; })) << platform::Utf16ToUtf8(Title());
}

// A handler deletes the view when it hears one of its notices, some raised
// by the engine's load-changed call (document ready, then loading finished
// in the same call), some by the load itself: the call returns into a live
// page, nothing more is heard from the view, and the page goes at the
// engine's next turn.
TEST_F(WkeViewTest, AHandlerMayDeleteTheViewInItsNotices) {
  const WPARAM notices[] = {CDuiWkeView::kDocumentReady, CDuiWkeView::kLoadingFinished, CDuiWkeView::kUrlChanged,
                            CDuiWkeView::kTitleChanged};
  for (const WPARAM notice : notices) {
    SCOPED_TRACE(notice);
    CloseDialog();
    handler_.notices.clear();
    dialog_ = MakeBodyDialog("<wkeview name=\"wv\" pos=\"10,10,-10,-10\"/>", 300, 200);
    dialog_->SetDuiHandler(&handler_);
    bool deleted = false;
    handler_.onNotice = [&](WPARAM heard) {
      if (heard != notice || deleted) return;
      deleted = true;
      delete dialog_->GetControl(u"wv");
    };
    view_ = ControlAs<CDuiWkeView>(*dialog_, u"wv");
    ASSERT_NE(view_, nullptr);
    view_->Navigate(u"file://web\\page.htm");
    ASSERT_TRUE(webtest::WaitFor([&] { return deleted; }, webtest::kLoadTimeoutMs));
    EXPECT_EQ(dialog_->GetControl(u"wv"), nullptr);
    const std::vector<WPARAM> heard = handler_.notices;
    // The engine's turns after the deletion (the page is freed in one).
    webtest::WaitFor([] { return false; }, kQuietMs);
    EXPECT_EQ(handler_.notices, heard);
  }
}

TEST_F(WkeViewTest, ViewMadeAnewLetsTheEarlierOneGo) {
  Open("delaycreate=\"true\" url=\"file://web\\page.htm\"");
  IPlatformWebView* earlier = view_->GetView();
  earlier->AddRef();
  // "delaycreate" turned off after the first layout makes a new view.
  view_->SetAttribute(u"delaycreate", u"true", FALSE);
  view_->SetAttribute(u"delaycreate", u"false", FALSE);
  ASSERT_NE(view_->GetView(), earlier);
  ASSERT_TRUE(view_->IsReady());
  const size_t loads = handler_.results.size();
  ASSERT_TRUE(webtest::WaitFor([&] { return handler_.results.size() > loads; }, webtest::kLoadTimeoutMs));
  // The earlier view no longer reports to the control.
  handler_.titles.clear();
  ASSERT_EQ(earlier->LoadHTML(u"<title>Earlier</title>"), S_OK);
  ASSERT_TRUE(
      webtest::WaitFor([&] { return webtest::TakeText(earlier->GetTitle()) == u"Earlier"; }, webtest::kLoadTimeoutMs));
  EXPECT_TRUE(std::find(handler_.titles.begin(), handler_.titles.end(), u"Earlier") == handler_.titles.end());
  earlier->Release();
}

TEST_F(WkeViewTest, ResponseOffIgnoresInput) {
  Open("url=\"file://web\\page.htm\" response=\"0\"");
  ASSERT_TRUE(webtest::WaitFor([&] { return Title() == u"Page"; }));
  HWND host = view_->GetHWND();
  t::Click(host, POINT{20, 10});
  t::PumpUntilIdle();
  t::KeyPress('A');
  t::KeyPress('B');
  // The page would take the keys within this time were they sent.
  EXPECT_FALSE(webtest::WaitFor([&] { return Title() != u"Page"; }, 1000));
}

TEST_F(WkeViewTest, ReleaseOfTheFactoryEntryStopsTheEngine) {
  Open("html=\"&lt;p&gt;x&lt;/p&gt;\"");
  IPlatformWebView* page = view_->GetView();
  page->AddRef();
  CloseDialog();
  env_.reset();  // the runtime frees its entries
  EXPECT_EQ(page->LoadHTML(u"<p>y</p>"), S_FALSE);
  page->Release();
}

}  // namespace
