// CHtmlView over the web browser, with the real engine under a private
// Xvfb: the browser's events reach the view's virtual operations with their
// arguments (URLs of NavigateComplete2, DocumentComplete and NavigateError,
// the title), and a right click asks the view about the context menu.
// Skipped without Xvfb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/html_view.h"
#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/advanced/web_support.h"

namespace {

using namespace advtest;

// Records what the browser reports to a CHtmlView and checks it against pages the tests write
// themselves. Each override only appends its argument to a list, and the tests poll those lists
// through WaitFor after starting a navigation or a click. The fixture makes a new view for each
// test, so the lists start empty.
class RecordingView : public CHtmlView {
 public:
  void OnNavigateComplete2(LPCWSTR url) override { committed.push_back(url); }
  void OnDocumentComplete(LPCWSTR url) override { completed.push_back(url); }
  void OnNavigateError(LPCWSTR url, LPCWSTR, DWORD, BOOL*) override { failed.push_back(url); }
  void OnTitleChange(LPCWSTR text) override { titles.push_back(text); }
  // A null point is stored as (-1, -1), so the call still counts as an entry.
  HRESULT OnShowContextMenu(DWORD, LPPOINT point, IUnknown*, IUnknown*) override {
    menus.push_back(point != nullptr ? *point : POINT{-1, -1});
    return S_OK;  // no menu from the page
  }

  // Matches a part of an item, since the full URL also holds the test folder's path:
  // "/web/page.htm" is found at the end of it.
  static bool Holds(const std::vector<std::u16string>& list, const std::u16string& part) {
    for (const std::u16string& item : list)
      if (item.find(part) != std::u16string::npos) return true;
    return false;
  }

  std::vector<std::u16string> committed, completed, failed, titles;
  std::vector<POINT> menus;
};

class HtmlViewEvents : public webtest::WebEngineTest {
 protected:
  // Returning from the base SetUp does not end this one, so Started() is asked before anything is
  // built.
  void SetUp() override {
    WebEngineTest::SetUp();
    if (!Started()) return;
    dialog_ = MakeBodyDialog("", 300, 200);
    ASSERT_NE(dialog_, nullptr);
    view_ = std::make_unique<RecordingView>();
    ASSERT_TRUE(view_->Create(u"STATIC", u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 290, 190),
                              CWnd::FromHandle(dialog_->m_hWnd), 1));
    ASSERT_NE(view_->GetBrowserWnd(), nullptr);
  }
  // The view is a child window of the dialog, so it goes before the base tears down. After an
  // early return from SetUp it is null and reset() does nothing.
  void TearDown() override {
    view_.reset();
    WebEngineTest::TearDown();
  }

  std::unique_ptr<RecordingView> view_;
};

TEST_F(HtmlViewEvents, TheBrowsersEventsReachTheViewWithTheirArguments) {
  env_->Folder().Write("web/page.htm", "<html><head><title>Events</title></head><body></body></html>");
  view_->Navigate2(FileUrl("web/page.htm").c_str());
  ASSERT_TRUE(webtest::WaitFor([&] { return RecordingView::Holds(view_->completed, u"/web/page.htm"); },
                               webtest::kLoadTimeoutMs));
  // Needs no wait: a document completes only after its navigation was committed.
  EXPECT_TRUE(RecordingView::Holds(view_->committed, u"/web/page.htm"));
  EXPECT_TRUE(webtest::WaitFor([&] { return RecordingView::Holds(view_->titles, u"Events"); }));

  // This page was never written, so the load must fail.
  view_->Navigate2(FileUrl("web/missing.htm").c_str());
  EXPECT_TRUE(webtest::WaitFor([&] { return RecordingView::Holds(view_->failed, u"/web/missing.htm"); },
                               webtest::kLoadTimeoutMs));
}

TEST_F(HtmlViewEvents, ARightClickAsksTheViewAboutTheContextMenu) {
  env_->Folder().Write("web/page.htm", "<html><head><title>Menu</title></head><body>text</body></html>");
  view_->Navigate2(FileUrl("web/page.htm").c_str());
  ASSERT_TRUE(webtest::WaitFor([&] { return view_->GetLocationName() == u"Menu" && !view_->GetBusy(); },
                               webtest::kLoadTimeoutMs));
  HWND browser = view_->GetBrowserWnd()->GetSafeHwnd();
  const POINT expected = t::ClientToScreenPoint(browser, POINT{40, 30});
  ASSERT_TRUE(webtest::WaitFor([&] {
    // Clicks again on each poll until a menu request is recorded, so there may be several; the
    // first is compared, in screen coordinates.
    if (view_->menus.empty()) t::Click(browser, POINT{40, 30}, platform::MouseButton::Right);
    return !view_->menus.empty();
  }));
  EXPECT_EQ(view_->menus[0].x, expected.x);
  EXPECT_EQ(view_->menus[0].y, expected.y);
}

}  // namespace
