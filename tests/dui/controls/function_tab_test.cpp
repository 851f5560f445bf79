// The function tab control on a real dialog, with test pages standing in
// for "div" panels: a page child with an "xml" view gets a recording view
// handler, as the panel's view loading would attach one. Shown: loading
// with the fixed views and the main window's messages, a view's saved
// state handed back, fixed views kept, views put into tabs by SetTabView
// (title widths, a hostile title), and removal of the selected last tab.
#include "dui/controls/function_tab_ctrl.h"

#include <rapidjson/document.h>

#include <map>

#include "dui/core/dlg_base.h"
#include "platform/mfc/winapp.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

struct ViewLog {
  std::map<std::string, int> loads;         // view name -> times its page was filled
  std::map<std::string, std::string> given;  // view name -> the state last handed back
  int saves = 0;
};
ViewLog& Views() {
  static ViewLog log;
  return log;
}

class CViewHandler : public CDuiHandler {
 public:
  explicit CViewHandler(std::string view) : view_(std::move(view)) {}
  void SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) override {
    value.SetObject();
    value.AddMember("view", rapidjson::Value(view_.c_str(), allocator), allocator);
    value.AddMember("saves", ++Views().saves, allocator);
  }
  void LoadFromJson(const rapidjson::Value& value) override {
    std::string text = "null";
    if (value.IsObject() && value.HasMember("saves")) text = std::to_string(value["saves"].GetInt());
    Views().given[view_] = text;
  }

 private:
  std::string view_;
};

std::vector<std::unique_ptr<CViewHandler>>& Handlers() {
  static std::vector<std::unique_ptr<CViewHandler>> handlers;
  return handlers;
}

// A stand-in page whose "xml" view gets a recording view handler.
class CViewPage : public CTestPage {
 public:
  using CTestPage::CTestPage;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override {
    if (name == u"xml") {
      const std::string view = Narrow(value);
      ++Views().loads[view];
      Handlers().push_back(std::make_unique<CViewHandler>(view));
      SetDuiHandler(Handlers().back().get());
      return 0;
    }
    return CTestPage::SetAttribute(name, value, loading);
  }
};

// The application's main window: counts what the tabs post to it.
struct MainWindow {
  MainWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = u"FunctionTabsMain";
    ::RegisterClassW(&wc);
    window.Attach(::CreateWindowExW(0, u"FunctionTabsMain", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                    nullptr));
    app.m_pMainWnd = &window;
    Posted().clear();
  }
  ~MainWindow() {
    app.m_pMainWnd = nullptr;
    ::DestroyWindow(window.Detach());
  }
  static std::vector<UINT>& Posted() {
    static std::vector<UINT> posted;
    return posted;
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == CFunctionTabCtrl::kMainOrderEntered || msg == CFunctionTabCtrl::kMainOrderLeft)
      Posted().push_back(msg);
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  CWinApp app;
  CWnd window;
};

std::string Tab(const std::string& name, const std::string& view, const std::string& extra = "") {
  return "<tab name=\"" + name + "\" title=\"" + name + "\" " + extra + "><div pos=\"0,30,-0,-0\" xml=\"" + view +
         "\"/></tab>";
}

class FunctionTabs : public ::testing::Test {
 protected:
  void Build(const std::string& tabs) {
    Views() = ViewLog{};
    env_.Dui().AddControlFactory(
        new ControlFactoryEntry{&CFunctionTabCtrl::GetClassNameStatic, &CFunctionTabCtrl::CheckAndNew, nullptr});
    dialog_ = MakeBodyDialog("<functabctrl name=\"tabs\" pos=\"10,10,410,260\" item-width=\"80\" tab-height=\"30\">" +
                             tabs + "</functabctrl>");
    tabs_ = ControlAs<CFunctionTabCtrl>(*dialog_, u"tabs");
    ASSERT_NE(tabs_, nullptr);
    t::PumpUntilIdle();
  }
  // The page's view child, or null for an empty page.
  CControlBase* ViewOf(int i) {
    CControlBase* page = tabs_->GetItem(i).page;
    return page && !page->GetControls().empty() ? page->GetControls().front() : nullptr;
  }

  ControlsEnvironment env_{R"(<res type="img" name="IDB_TAB_EDIT" file="edit.png"/>
                             <res type="img" name="IDB_TAB_WIDE" file="wide.png"/>
                             <res type="str" name="TabWidth_6" value="IDB_TAB_WIDE"/>)",
                           false, {}, &UseStandInPages<CViewPage>};
  MainWindow main_;
  std::unique_ptr<CDlgBase> dialog_;
  CFunctionTabCtrl* tabs_ = nullptr;
};

TEST_F(FunctionTabs, LoadingFillsTheSelectedAndTheFixedViews) {
  Build(Tab("order", "view_main_order") + Tab("quotes", "view_quotes", "active=\"true\"") +
        Tab("fo", "view_fo_trade_query") + Tab("later", "view_instant"));
  ASSERT_EQ(tabs_->GetViewCount(), 4);
  EXPECT_EQ(Narrow(tabs_->GetView(1).viewName), "view_quotes");
  EXPECT_EQ(tabs_->GetSelectItem(), 1);
  EXPECT_EQ(Views().loads, (std::map<std::string, int>{{"view_main_order", 1}, {"view_quotes", 1},
                                                        {"view_fo_trade_query", 1}}));
  EXPECT_EQ(ViewOf(3), nullptr);  // not needed yet: empty
  std::vector<bool> shown;
  for (int i = 0; i < 4; ++i) shown.push_back(tabs_->GetItem(i).page->GetVisible());
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(MainWindow::Posted(), (std::vector<UINT>{CFunctionTabCtrl::kMainOrderLeft}));
  // The dialog's tag is the page code of the last view loaded.
  EXPECT_EQ(Narrow(dialog_->GetTag()), "0pc_v8808");

  // Into the main order view and out again.
  MainWindow::Posted().clear();
  tabs_->SelectTab(0);
  tabs_->SelectTab(2);
  t::PumpUntilIdle();
  EXPECT_EQ(MainWindow::Posted(),
            (std::vector<UINT>{CFunctionTabCtrl::kMainOrderEntered, CFunctionTabCtrl::kMainOrderLeft}));
  EXPECT_EQ(Views().loads["view_main_order"], 1);  // fixed: never rebuilt
}

TEST_F(FunctionTabs, AViewGetsItsStateBackAndFixedViewsStay) {
  Build(Tab("quotes", "view_quotes") + Tab("instant", "view_instant") + Tab("stock", "view_stock_trade_query"));
  CControlBase* stockPage = tabs_->GetItem(2).page;
  Messages().clear();
  tabs_->SelectTab(1);  // quotes is left: saved and emptied
  EXPECT_EQ(ViewOf(0), nullptr);
  EXPECT_EQ(Narrow(CString(tabs_->GetView(0).savedState.c_str())), R"({"view":"view_quotes","saves":1})");
  EXPECT_EQ(Views().given["view_instant"], "null");  // nothing saved yet
  tabs_->SelectTab(2);
  tabs_->SelectTab(0);  // quotes again: built anew, its state handed back
  EXPECT_EQ(Views().loads["view_quotes"], 2);
  EXPECT_EQ(Views().given["view_quotes"], "1");
  EXPECT_EQ(tabs_->GetItem(2).page, stockPage);  // the stock query page stays
  tabs_->SelectTab(2);
  EXPECT_EQ(Views().loads["view_stock_trade_query"], 1);
  EXPECT_EQ(tabs_->GetItem(2).page, stockPage);
  EXPECT_EQ(MessagesOf(u"tabs"), (std::vector<UINT>(4, CTRL_MSG_BUTTON_DOWN)));
  // Back to instant: the state it wrote when it was left.
  tabs_->SelectTab(1);
  EXPECT_EQ(Views().given["view_instant"], "2");
}

TEST_F(FunctionTabs, OutlinkTabsKeepTheSelectedView) {
  Build(Tab("quotes", "view_quotes") + Tab("link", "view_instant", "outlink=\"1\""));
  Messages().clear();
  tabs_->SelectTab(1);
  EXPECT_EQ(tabs_->GetSelectItem(), 0);
  EXPECT_NE(ViewOf(0), nullptr);  // not thrown away
  EXPECT_EQ(Views().loads.count("view_instant"), 0u);
  EXPECT_EQ(MessagesOf(u"tabs"), (std::vector<UINT>{CTRL_MSG_BUTTON_DOWN}));
}

TEST_F(FunctionTabs, SetTabViewTitlesAndPictures) {
  WriteStrip(env_.Folder(), "edit.png", 30, 20, {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)});
  WriteStrip(env_.Folder(), "wide.png", 50, 20, {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)});
  env_.Folder().Write("xml/three.xml", "<div title=\"abc\"/>");
  env_.Folder().Write("xml/six.xml", "<div title=\"abcdef\"/>");
  env_.Folder().Write("xml/hostile.xml",
                      "<div title=\"x&quot; pos=&quot;0,0,0,0&quot;&gt;&lt;div xml=&quot;evil.xml&quot;/&gt;&lt;y a=&quot;\"/>");
  Build(Tab("a", "view_quotes") + Tab("b", "view_instant"));
  const struct {
    const char16_t* file;
    int tab;
    const char* title;
    int headerWidth;  // the wide picture's frame, 0: unchanged
  } rows[] = {
      {u"three.xml", 1, "abc", 0},         // short: the edit picture is not put on
      {u"six.xml", 1, "abcdef", 50},        // TabWidth_6 names the wide picture
      {u"missing.xml", 1, "新分頁", 0},
      {u"hostile.xml", 0, "x\" pos=\"0,0,0,0\"><div xml=\"evil.xml\"/><y a=\"", 0},
  };
  for (const auto& row : rows) {
    const int before = tabs_->GetItem(row.tab).header.Width();
    EXPECT_TRUE(tabs_->SetTabView(row.file, row.tab));
    EXPECT_EQ(Narrow(tabs_->GetItem(row.tab).title), row.title) << Narrow(row.file);
    EXPECT_EQ(Narrow(tabs_->GetView(row.tab).viewName), Narrow(row.file));
    // The template parses back to one tab with the title as written.
    DuiXmlDocument document;
    ASSERT_TRUE(document.LoadString(tabs_->GetView(row.tab).tabText)) << Narrow(row.file);
    const DuiXmlNode tab = document.Child(u"tab");
    EXPECT_EQ(Narrow(tab.Attribute(u"title").GetValue()), row.title);
    EXPECT_EQ(Narrow(tab.Child(u"div").Attribute(u"xml").GetValue()), Narrow(row.file));
    EXPECT_EQ(Narrow(tab.Attribute(u"pos").GetValue()), "0, 25, -0, -0");
    if (row.headerWidth) {
      EXPECT_EQ(tabs_->GetItem(row.tab).frameWidth, row.headerWidth) << Narrow(row.file);
    } else {
      EXPECT_EQ(tabs_->GetItem(row.tab).header.Width(), before) << Narrow(row.file);
    }
  }
  // The selected tab's page was filled with the hostile view at once; no
  // "evil" view came in with it.
  EXPECT_EQ(Views().loads.count("evil.xml"), 0u);
  EXPECT_EQ(Views().loads["hostile.xml"], 1);
  EXPECT_TRUE(tabs_->SetTabView(u"three.xml", 9));  // no such tab: only a refresh
}

TEST_F(FunctionTabs, RemovingTheSelectedLastTab) {
  Build(Tab("a", "view_quotes") + Tab("b", "view_instant") + Tab("c", "view_aapv", "active=\"true\""));
  tabs_->SelectTab(1);
  tabs_->SelectTab(2);  // b saved its state on leaving
  Messages().clear();
  const int instantLoads = Views().loads["view_instant"];
  tabs_->RemoveTab(2);
  EXPECT_EQ(tabs_->GetTabCount(), 2);
  EXPECT_EQ(tabs_->GetViewCount(), 2);
  EXPECT_EQ(tabs_->GetSelectItem(), 1);
  EXPECT_EQ(Views().loads["view_instant"], instantLoads + 1);
  EXPECT_NE(ViewOf(1), nullptr);
  EXPECT_TRUE(tabs_->GetItem(1).page->GetVisible());
  EXPECT_EQ(Views().given["view_instant"], "2");
  EXPECT_TRUE(MessagesOf(u"tabs").empty());
  tabs_->RemoveTab(5);
  tabs_->RemoveTab(0);
  EXPECT_EQ(tabs_->GetSelectItem(), 0);
  EXPECT_EQ(Narrow(tabs_->GetItem(0).name), "b");
}

// Real pages this time: each tab's page is a "div" whose view file holds a
// button, and the view's handler sits on the view's "div", as a module's
// view handler would. The handler reacts to its own button by moving its
// own tab away, so the page, the view and the handler itself are dropped
// while the button's press or release is still on the stack.
std::vector<std::string>& ViewEvents() {
  static std::vector<std::string> events;
  return events;
}

class CSwitchingView : public CDuiHandler {
 public:
  using Action = void (*)(CFunctionTabCtrl& tabs);
  CSwitchingView(CFunctionTabCtrl* tabs, UINT when, Action action) : tabs_(tabs), when_(when), action_(action) {}
  ~CSwitchingView() override { ViewEvents().push_back("freed"); }
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (name != u"view.go" || msg != when_ || handled_ > 0) return 0;
    if (CFunctionTabCtrl* tabs = tabs_) action_(*tabs);
    // Its own member, after the call that dropped its page.
    ++handled_;
    ViewEvents().push_back("handled " + std::to_string(handled_));
    return 0;
  }

 private:
  DuiWeakRef<CFunctionTabCtrl> tabs_;
  UINT when_;
  Action action_;
  int handled_ = 0;
};

TEST(FunctionTabPages, AViewButtonThatMovesItsOwnTabAway) {
  const struct {
    const char* what;
    UINT when;
    CSwitchingView::Action action;
    int selectedAfter;
    int tabsAfter;
  } rows[] = {
      {"select the other tab on press", CTRL_MSG_BUTTON_DOWN, [](CFunctionTabCtrl& tabs) { tabs.SelectTab(1); }, 1, 2},
      {"select the other tab on release", CTRL_MSG_BUTTON_UP, [](CFunctionTabCtrl& tabs) { tabs.SelectTab(1); }, 1, 2},
      {"remove its own tab on press", CTRL_MSG_BUTTON_DOWN, [](CFunctionTabCtrl& tabs) { tabs.RemoveTab(0); }, 0, 1},
      {"remove its own tab on release", CTRL_MSG_BUTTON_UP, [](CFunctionTabCtrl& tabs) { tabs.RemoveTab(0); }, 0, 1},
      {"put another view into its tab", CTRL_MSG_BUTTON_UP,
       [](CFunctionTabCtrl& tabs) { tabs.SetTabView(u"view_b.xml", 0); }, 0, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ControlsEnvironment env;
    env.Dui().AddControlFactory(
        new ControlFactoryEntry{&CFunctionTabCtrl::GetClassNameStatic, &CFunctionTabCtrl::CheckAndNew, nullptr});
    env.Folder().Write("xml/view_a.xml", "<?xml version='1.0' encoding='utf-8'?><div title='A'>"
                                         "<button name='view.go' pos='10,10,110,40' title='Go'/></div>");
    env.Folder().Write("xml/view_b.xml", "<?xml version='1.0' encoding='utf-8'?><div title='B'>"
                                         "<button name='view.back' pos='10,50,110,80' title='Back'/></div>");
    auto dialog = MakeBodyDialog(
        "<functabctrl name='tabs' pos='10,10,410,290' item-width='80' tab-height='30'>"
        "<tab name='a' title='a' pos='0,30,-0,-0' active='true'><div name='a.view' pos='0,0,-0,-0' xml='view_a.xml'/></tab>"
        "<tab name='b' title='b' pos='0,30,-0,-0'><div name='b.view' pos='0,0,-0,-0' xml='view_b.xml'/></tab>"
        "</functabctrl>");
    auto* tabs = ControlAs<CFunctionTabCtrl>(*dialog, u"tabs");
    ASSERT_NE(tabs, nullptr);
    CControlBase* button = dialog->GetControl(u"view.go");
    ASSERT_NE(button, nullptr);
    CControlBase* view = dialog->GetControl(u"a.view");
    ASSERT_TRUE(view && view->MatchClassName(u"div"));
    ViewEvents().clear();
    env.Dui().RegisterHandler(view, new CSwitchingView(tabs, row.when, row.action), CString(), FALSE);

    ClickAt(dialog->m_hWnd, CenterOf(button));
    EXPECT_EQ(ViewEvents(), (std::vector<std::string>{"handled 1", "freed"}));
    EXPECT_EQ(tabs->GetTabCount(), row.tabsAfter);
    EXPECT_EQ(tabs->GetSelectItem(), row.selectedAfter);
    EXPECT_EQ(dialog->GetControl(u"view.go"), nullptr);
    // The view now shown answers its own button.
    CControlBase* back = dialog->GetControl(u"view.back");
    ASSERT_NE(back, nullptr);
    Messages().clear();
    ClickAt(dialog->m_hWnd, CenterOf(back));
    EXPECT_EQ(MessagesOf(u"view.back"), (std::vector<UINT>{CTRL_MSG_BUTTON_DOWN, CTRL_MSG_BUTTON_UP}));
    dialog.reset();
  }
}

}  // namespace
