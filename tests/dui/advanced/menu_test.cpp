// Popup menus and menu items on the headless back end: menus opened by a
// dialog's button action, real clicks and hover on their windows, the
// layout read back from the items, the lifetime cases run under ASan in
// the sanitizer build, and a picture of the screen with a menu and its
// sub-menu open.
#include <gtest/gtest.h>

#include <functional>

#include "dui/advanced/dui_menu.h"
#include "dui/advanced/menu_item.h"
#include "dui/controls/dui_scroll.h"
#include "platform/testing/screen.h"
#include "tests/dui/advanced/advanced_support.h"

using namespace advtest;

namespace {

class Menus : public ::testing::Test {
 protected:
  Menus() { env_.Folder().MakeFolder("xml"); }
  ~Menus() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }

  void WriteMenu(const std::string& name, const std::string& xml) { env_.Folder().Write("xml/" + name, xml); }

  // A dialog with a button that opens the menu `name` with "menupos".
  CControlBase* OpenDialog(const std::string& name, const std::string& menupos = "") {
    // "corner" lies at the client origin, where a stray press would land.
    dialog_ = MakeBodyDialog("<button name=\"corner\" pos=\"0,0,10,10\"/>"
                             "<button name=\"opener\" pos=\"20,20,120,50\" action=\"menu:xml\\" + name + "\"" +
                             (menupos.empty() ? "" : " menupos=\"" + menupos + "\"") + "/>");
    return dialog_->GetControl(u"opener");
  }

  // Clicks the opener; the menu window that opened (null when none).
  CDuiMenu* ClickOpener(CControlBase* opener) {
    const auto before = t::TopLevelZOrder();
    ClickAt(dialog_->m_hWnd, CenterOf(opener));
    t::PumpUntilIdle();
    for (HWND hwnd : t::TopLevelZOrder())
      if (auto* menu = dynamic_cast<CDuiMenu*>(CDlgPopup::FromHandle(hwnd))) return menu;
    return nullptr;
  }

  static CMenuItem* Item(CDuiMenu* menu, const CString& name) {
    return dynamic_cast<CMenuItem*>(menu->GetControlByName(name));
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
};

TEST_F(Menus, LayoutStacksItemsSkipsHiddenOnesAndScrollsPastMaxHeight) {
  WriteMenu("layout.xml",
            "<menu width=\"150\" item-height=\"20\">"
            "<menuitem name=\"a\" title=\"A\"/><menuitem name=\"hidden\" title=\"H\" show=\"0\"/>"
            "<menuitem name=\"sep\" separator=\"1\"/><menuitem name=\"b\" title=\"B\"/>"
            "<item title=\"first\"/><item type=\"separator\"/><item title=\"second\"/></menu>");
  CControlBase* opener = OpenDialog("layout.xml");
  CDuiMenu* menu = ClickOpener(opener);
  ASSERT_NE(menu, nullptr);
  // Legacy items come first in reverse document order, ids 100, 101.
  const auto& controls = menu->GetControls();
  ASSERT_GE(controls.size(), 8u);
  EXPECT_EQ(controls[1]->GetID(), 101u);
  EXPECT_EQ(controls[2]->GetID(), static_cast<UINT>(-1));
  EXPECT_EQ(controls[3]->GetID(), 100u);
  // top 0 gives 2: 101 at 2, separator 4 px, 100 at 26, then a at 46,
  // hidden nothing, separator item 4 px, b at 70; bottom 2.
  EXPECT_EQ(controls[1]->GetRect(), CRect(2, 2, 148, 22));
  EXPECT_EQ(controls[3]->GetRect(), CRect(2, 26, 148, 46));
  EXPECT_EQ(Item(menu, u"a")->GetRect(), CRect(2, 46, 148, 66));
  EXPECT_EQ(Item(menu, u"hidden")->GetRect(), CRect(0, 0, 0, 0));
  EXPECT_EQ(Item(menu, u"sep")->GetRect(), CRect(31, 67, 149, 68));
  EXPECT_EQ(Item(menu, u"b")->GetRect(), CRect(2, 70, 148, 90));
  EXPECT_EQ(menu->GetContentHeight(), 92);
  const RECT rc = WindowRectOf(menu->m_hWnd);
  EXPECT_EQ(rc.right - rc.left, 150);
  EXPECT_EQ(rc.bottom - rc.top, 92);
  EXPECT_FALSE(menu->GetScrollBar()->GetVisible());
  ::DestroyWindow(menu->m_hWnd);
  t::PumpUntilIdle();

  WriteMenu("tall.xml",
            "<menu width=\"150\" item-height=\"20\" max-height=\"50\" top-height=\"5\" bottom-height=\"5\">"
            "<menuitem name=\"a\" title=\"A\"/><menuitem name=\"b\" title=\"B\"/><menuitem name=\"c\" title=\"C\"/>"
            "<menuitem name=\"d\" title=\"D\"/></menu>");
  opener = OpenDialog("tall.xml");
  menu = ClickOpener(opener);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetContentHeight(), 90);
  const RECT tall = WindowRectOf(menu->m_hWnd);
  EXPECT_EQ(tall.bottom - tall.top, 50);
  EXPECT_TRUE(menu->GetScrollBar()->GetVisible());
  EXPECT_EQ(menu->GetScrollBar()->GetRect(), CRect(150 - 1 - 8, 1, 149, 49));
  EXPECT_EQ(Item(menu, u"a")->GetRect().right, 150 - 8 - 2);
  // The wheel scrolls in pixels, clamped to the range; upwards first
  // stays at 0.
  t::Wheel(menu->m_hWnd, CPoint(20, 20), 120);
  t::PumpUntilIdle();
  EXPECT_EQ(menu->GetScrollBar()->GetScrollCurrentPos(), 0);
  t::Wheel(menu->m_hWnd, CPoint(20, 20), -60);
  t::PumpUntilIdle();
  EXPECT_EQ(menu->GetScrollBar()->GetScrollCurrentPos(), 60);
  t::Wheel(menu->m_hWnd, CPoint(20, 20), -240);
  t::PumpUntilIdle();
  EXPECT_EQ(menu->GetScrollBar()->GetScrollCurrentPos(), 90);
  ::DestroyWindow(menu->m_hWnd);
}

TEST_F(Menus, PlainItemReportsTheClickAndClosesCheckItemStaysOpen) {
  WriteMenu("choice.xml",
            "<menu width=\"150\"><menuitem name=\"plain\" title=\"Plain\"/>"
            "<menuitem name=\"check\" title=\"Check\" select=\"1\"/>"
            "<menuitem name=\"g1\" title=\"G1\" select=\"1\" group=\"g\" check=\"true\"/>"
            "<menuitem name=\"g2\" title=\"G2\" select=\"1\" group=\"g\"/>"
            "<menuitem name=\"late\" title=\"L\" check=\"true\" select=\"1\"/></menu>");
  CControlBase* opener = OpenDialog("choice.xml");
  CDuiMenu* menu = ClickOpener(opener);
  ASSERT_NE(menu, nullptr);
  HWND hwnd = menu->m_hWnd;
  // "check" before "select" is ignored.
  EXPECT_EQ(Item(menu, u"late")->GetCheck(), 0);
  EXPECT_EQ(Item(menu, u"g1")->GetCheck(), 1);

  Messages().clear();
  ClickAt(hwnd, CenterOf(Item(menu, u"check")));
  EXPECT_TRUE(::IsWindow(hwnd));
  EXPECT_EQ(Item(menu, u"check")->GetCheck(), 1);
  ASSERT_EQ(MessagesOf(u"check"), (std::vector<UINT>{4}));
  EXPECT_EQ(Messages().back().wParam, 0u);  // the state before the click
  EXPECT_EQ(Messages().back().lParam, 1);

  // The group: checking g2 unchecks g1; clicking g2 again keeps it.
  ClickAt(hwnd, CenterOf(Item(menu, u"g2")));
  EXPECT_EQ(Item(menu, u"g2")->GetCheck(), 1);
  EXPECT_EQ(Item(menu, u"g1")->GetCheck(), 0);
  ClickAt(hwnd, CenterOf(Item(menu, u"g2")));
  EXPECT_EQ(Item(menu, u"g2")->GetCheck(), 1);

  // Disabled looks.
  Item(menu, u"g2")->SetDisable(TRUE);
  EXPECT_EQ(Item(menu, u"g2")->GetState(), CMenuItem::kCheckedDisabled);
  Item(menu, u"plain")->SetDisable(TRUE);
  EXPECT_EQ(Item(menu, u"plain")->GetState(), CMenuItem::kDisabled);
  Item(menu, u"plain")->SetDisable(FALSE);

  Messages().clear();
  ClickAt(hwnd, CenterOf(Item(menu, u"plain")));
  t::PumpUntilIdle();
  EXPECT_EQ(MessagesOf(u"plain"), (std::vector<UINT>{2}));
  EXPECT_FALSE(::IsWindow(hwnd));
}

// The opener of the main window marks its current choices with override
// records: a plain command whose record checks it shows a tick in its left
// column and still acts as a command.
TEST_F(Menus, ACheckingOverrideMarksAPlainCommandThatStillActsAsOne) {
  WriteMenu("marks.xml",
            "<menu width=\"150\" item-height=\"24\" crback=\"FFFFFF\" crtext=\"000000\">"
            "<menuitem name=\"a\" title=\"A\"/><menuitem name=\"b\" title=\"B\"/>"
            "<menuitem name=\"c\" title=\"C\"/></menu>");
  CControlBase* opener = OpenDialog("marks.xml");
  auto* menu = new CDuiMenu(env_.Dui().GetDefaultFont(u""), 14, 0);
  menu->SetAutoClose(FALSE);
  menu->SetOwnerControl(opener);
  menu->AddItemOverride(MenuItemOverride{u"b", CString(), 1, 0, 1});
  menu->AddItemOverride(MenuItemOverride{u"c", CString(), 1, 0, 0});
  const RECT dialogRect = WindowRectOf(dialog_->m_hWnd);
  ASSERT_TRUE(menu->LoadXmlFile(u"xml\\marks.xml", dialog_->m_hWnd, dialogRect.left + 200, dialogRect.top + 20,
                                kDuiMenuCommandMessage));
  HWND hwnd = menu->m_hWnd;
  ::ShowWindow(hwnd, SW_SHOW);
  menu->SetAutoClose(TRUE);
  t::PumpUntilIdle();
  EXPECT_TRUE(Item(menu, u"b")->IsMarked());
  EXPECT_FALSE(Item(menu, u"a")->IsMarked());
  EXPECT_FALSE(Item(menu, u"c")->IsMarked());
  // Dark pixels in the left column of an item: the tick's.
  auto ink = [&](const char16_t* name) {
    const CRect rect = Item(menu, name)->GetRect();
    int dark = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.left + 28; ++x)
        if ((t::SurfacePixel(hwnd, x, y) & 0xFF) < 0x80) ++dark;
    return dark;
  };
  EXPECT_EQ(ink(u"a"), 0);
  EXPECT_GT(ink(u"b"), 10);
  EXPECT_EQ(ink(u"c"), 0);

  Messages().clear();
  ClickAt(hwnd, CenterOf(Item(menu, u"b")));
  t::PumpUntilIdle();
  EXPECT_EQ(MessagesOf(u"b"), (std::vector<UINT>{2}));
  EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(Menus, PlainItemStatesFollowTheMouse) {
  WriteMenu("states.xml", "<menu width=\"150\" item-height=\"24\"><menuitem name=\"a\" title=\"A\"/>"
                          "<menuitem name=\"b\" title=\"B\"/></menu>");
  CControlBase* opener = OpenDialog("states.xml");
  CDuiMenu* menu = ClickOpener(opener);
  ASSERT_NE(menu, nullptr);
  HWND hwnd = menu->m_hWnd;
  CMenuItem* a = Item(menu, u"a");
  const CPoint inside = CenterOf(a);
  const CPoint other = CenterOf(Item(menu, u"b"));
  struct Step {
    const char* what;
    std::function<void()> act;
    int state;
  };
  const Step steps[] = {
      {"enter", [&] { t::MouseMove(hwnd, inside); }, CMenuItem::kHover},
      {"leave", [&] { t::MouseMove(hwnd, other); }, CMenuItem::kNormal},
      {"enter again", [&] { t::MouseMove(hwnd, inside); }, CMenuItem::kHover},
      {"press", [&] { t::MouseDown(hwnd, inside); }, CMenuItem::kChecked},
      {"move while pressed", [&] { t::MouseMove(hwnd, other); }, CMenuItem::kChecked},
      {"release outside", [&] { t::MouseUp(hwnd, other); }, CMenuItem::kNormal},
  };
  for (const Step& step : steps) {
    step.act();
    t::PumpUntilIdle();
    EXPECT_EQ(a->GetState(), step.state) << step.what;
  }
  EXPECT_TRUE(::IsWindow(hwnd));  // no click: the release was outside
  ::DestroyWindow(hwnd);
}

TEST_F(Menus, BackColourCoversThePopupFrame) {
  WriteMenu("back.xml", "<menu width=\"100\" item-height=\"20\" crback=\"00FF00\"><menuitem name=\"a\"/></menu>");
  CDuiMenu* menu = ClickOpener(OpenDialog("back.xml"));
  ASSERT_NE(menu, nullptr);
  t::PixelImage screen;
  ASSERT_TRUE(t::ComposeScreenArea(WindowRectOf(menu->m_hWnd), screen));
  EXPECT_EQ(screen.ColorAt(0, 0), RGB(0, 0xFF, 0));  // where the blue frame would be
  EXPECT_EQ(screen.ColorAt(50, 12), RGB(0, 0xFF, 0));
  ::DestroyWindow(menu->m_hWnd);
}

TEST_F(Menus, AnItemWithAnActionQueuesItAsATask) {
  // The action brings the (hidden) dialog back: proof that the task ran
  // the item's action with the click message.
  WriteMenu("act.xml",
            "<menu width=\"150\"><menuitem name=\"act\" title=\"Act\" action=\"show-window:dlg_controls\"/></menu>");
  CControlBase* opener = OpenDialog("act.xml");
  env_.Dui().AddDuiDialog(dialog_.get());
  CDuiMenu* menu = ClickOpener(opener);
  ASSERT_NE(menu, nullptr);
  HWND hwnd = menu->m_hWnd;
  Messages().clear();
  ::ShowWindow(dialog_->m_hWnd, SW_HIDE);
  ClickAt(hwnd, CenterOf(Item(menu, u"act")));
  // The task worker hands it back to the UI thread in its own time.
  for (int i = 0; i < 500 && !::IsWindowVisible(dialog_->m_hWnd); ++i) {
    t::PumpUntilIdle();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  EXPECT_TRUE(::IsWindowVisible(dialog_->m_hWnd));
  EXPECT_TRUE(MessagesOf(u"act").empty());  // the action, not the handler
  EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(Menus, MenuPosPlacesTheMenuAgainstTheControl) {
  WriteMenu("small.xml", "<menu width=\"100\" item-height=\"20\"><menuitem name=\"a\" title=\"A\"/></menu>");
  struct Case {
    const char* menupos;
    int x, y;  // expected top-left in dialog client coordinates
  };
  // Button 20,20,120,50; menu 100 x 24.
  const Case cases[] = {{"", 70, 50}, {"10,5", 30, 25}, {"10,5,-0,-0", 30 - 100, 25 - 24}, {"10,5,0,0", 30, 25}};
  for (const Case& c : cases) {
    CControlBase* opener = OpenDialog("small.xml", c.menupos);
    CDuiMenu* menu = ClickOpener(opener);
    ASSERT_NE(menu, nullptr) << c.menupos;
    const RECT rc = WindowRectOf(menu->m_hWnd);
    const POINT expected = t::ClientToScreenPoint(dialog_->m_hWnd, POINT{c.x, c.y});
    EXPECT_EQ(rc.left, expected.x) << c.menupos;
    EXPECT_EQ(rc.top, expected.y) << c.menupos;
    ::DestroyWindow(menu->m_hWnd);
    t::PumpUntilIdle();
  }
}

TEST_F(Menus, SubMenuOpensOnHoverAndASiblingClosesIt) {
  WriteMenu("cascade.xml",
            "<menu width=\"120\" item-height=\"24\"><menuitem name=\"top\" title=\"Top\"/>"
            "<menuitem name=\"more\" title=\"More\"><menuitem name=\"inner\" title=\"Inner\"/>"
            "<menuitem name=\"inner2\" title=\"Inner 2\"/></menuitem></menu>");
  CControlBase* opener = OpenDialog("cascade.xml");
  CDuiMenu* menu = ClickOpener(opener);
  ASSERT_NE(menu, nullptr);
  CMenuItem* more = Item(menu, u"more");
  t::MouseMove(menu->m_hWnd, CenterOf(more));
  t::PumpUntilIdle();
  CDuiMenu* sub = more->GetSubMenu();
  ASSERT_NE(sub, nullptr);
  EXPECT_NE(sub->GetControlByName(u"inner"), nullptr);
  const RECT menuRect = WindowRectOf(menu->m_hWnd);
  const RECT subRect = WindowRectOf(sub->m_hWnd);
  EXPECT_EQ(subRect.left, menuRect.left + more->GetRect().right);
  EXPECT_EQ(subRect.top, menuRect.top + more->GetRect().top);
  ASSERT_TRUE(t::WriteScreenPng(PngPath("menu_with_submenu.png")));

  // A click on the item with the sub-menu closes neither the menu nor the
  // sub-menu (which keeps the activation).
  HWND subWnd = more->GetSubMenuWindow();
  ASSERT_EQ(::GetActiveWindow(), subWnd);
  t::Click(menu->m_hWnd, CenterOf(more));
  t::PumpUntilIdle();
  EXPECT_TRUE(::IsWindow(menu->m_hWnd));
  EXPECT_TRUE(::IsWindow(subWnd));
  EXPECT_EQ(more->GetSubMenuWindow(), subWnd);

  // Moving onto a sibling closes the sub-menu.
  t::MouseMove(menu->m_hWnd, CenterOf(Item(menu, u"top")));
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(subWnd));
  EXPECT_EQ(more->GetSubMenu(), nullptr);
  ::DestroyWindow(menu->m_hWnd);
}

// Each case ends with no popup object left; the sanitizer build checks
// that nothing is touched after it is freed and nothing leaks.
TEST_F(Menus, LifetimeCases) {
  WriteMenu("life.xml",
            "<menu width=\"120\" item-height=\"24\"><menuitem name=\"more\" title=\"More\">"
            "<menuitem name=\"inner\" title=\"Inner\"/></menuitem></menu>");
  auto openWithSub = [&](CDuiMenu*& menu, HWND& subWnd) {
    CControlBase* opener = OpenDialog("life.xml");
    menu = ClickOpener(opener);
    ASSERT_NE(menu, nullptr);
    t::MouseMove(menu->m_hWnd, CenterOf(Item(menu, u"more")));
    t::PumpUntilIdle();
    subWnd = Item(menu, u"more")->GetSubMenuWindow();
    ASSERT_TRUE(::IsWindow(subWnd));
  };

  {  // The owner control is deleted with its menu open.
    CDuiMenu* menu = nullptr;
    HWND subWnd = nullptr;
    openWithSub(menu, subWnd);
    HWND menuWnd = menu->m_hWnd;
    CControlBase* opener = dialog_->GetControl(u"opener");
    delete opener;
    t::PumpUntilIdle();
    EXPECT_EQ(menu->GetOwnerControl(), nullptr);
    ::DestroyWindow(menuWnd);
    t::PumpUntilIdle();
    // The item went with its menu and closed its sub-menu first.
    EXPECT_FALSE(::IsWindow(subWnd));
  }
  {  // The dialog is destroyed with a menu and its sub-menu open.
    CDuiMenu* menu = nullptr;
    HWND subWnd = nullptr;
    openWithSub(menu, subWnd);
    HWND menuWnd = menu->m_hWnd;
    dialog_.reset();
    t::PumpUntilIdle();
    EXPECT_FALSE(::IsWindow(menuWnd));
    EXPECT_FALSE(::IsWindow(subWnd));
  }
  {  // A choice in the sub-menu closes it and the menu it came from.
    CDuiMenu* menu = nullptr;
    HWND subWnd = nullptr;
    openWithSub(menu, subWnd);
    const HWND menuWnd = menu->m_hWnd;
    auto* sub = dynamic_cast<CDuiMenu*>(CDlgPopup::FromHandle(subWnd));
    ASSERT_NE(sub, nullptr);
    Messages().clear();
    ClickAt(subWnd, CenterOf(sub->GetControlByName(u"inner")));
    t::PumpUntilIdle();
    EXPECT_FALSE(::IsWindow(subWnd));
    EXPECT_FALSE(::IsWindow(menuWnd));
    EXPECT_EQ(MessagesOf(u"inner"), (std::vector<UINT>{2}));
    // Nothing in the dialog was pressed or captured on its behalf.
    EXPECT_TRUE(MessagesOf(u"corner").empty());
    EXPECT_EQ(::GetCapture(), nullptr);
  }
  {  // A menu whose document is missing never gets a window and is freed.
    CDuiMenu* menu = new CDuiMenu;
    EXPECT_EQ(menu->LoadXmlFile(u"xml\\missing.xml", nullptr, 0, 0, kDuiMenuCommandMessage), 0);
    EXPECT_EQ(menu->m_hWnd, nullptr);
    delete menu;
    WriteMenu("noroot.xml", "<popup/>");
    menu = new CDuiMenu;
    EXPECT_EQ(menu->LoadXmlFile(u"xml\\noroot.xml", nullptr, 0, 0, kDuiMenuCommandMessage), 0);
    delete menu;
  }
}

}  // namespace

namespace {

// Runs `act` when the item `name` reports a click, in the middle of the
// menu's message.
class CActOnChoice : public CDuiHandler {
 public:
  CActOnChoice(CString name, std::function<void()> act) : name_(std::move(name)), act_(std::move(act)) {}
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (name == name_ && msg == CTRL_MSG_BUTTON_UP && act_) act_();
    return 0;
  }

 private:
  CString name_;
  std::function<void()> act_;
};

class CascadeChoice : public Menus {
 protected:
  // The three levels of "cascade3.xml", each opened by hovering its item.
  struct Cascade {
    CDuiMenu* menu = nullptr;
    HWND windows[3] = {};
  };
  Cascade OpenCascade() {
    WriteMenu("cascade3.xml",
              "<menu width=\"120\" item-height=\"24\"><menuitem name=\"top\" title=\"Top\"/>"
              "<menuitem name=\"more\" title=\"More\"><menuitem name=\"deep\" title=\"Deep\">"
              "<menuitem name=\"inner\" title=\"Inner\"/></menuitem><menuitem name=\"mid\" title=\"Mid\"/>"
              "</menuitem></menu>");
    Cascade cascade;
    cascade.menu = ClickOpener(OpenDialog("cascade3.xml"));
    if (!cascade.menu) return cascade;
    cascade.windows[0] = cascade.menu->m_hWnd;
    CDuiMenu* level = cascade.menu;
    for (int i = 1; i < 3 && level; ++i) {
      CMenuItem* item = Item(level, i == 1 ? u"more" : u"deep");
      if (!item) return cascade;
      t::MouseMove(level->m_hWnd, CenterOf(item));
      t::PumpUntilIdle();
      level = item->GetSubMenu();
      cascade.windows[i] = level ? level->m_hWnd : nullptr;
    }
    return cascade;
  }
};

// A choice two levels down closes all three menus, whatever the handler
// does to the menus or their dialog while it hears the choice.
TEST_F(CascadeChoice, ClosesEveryLevelWhateverTheHandlerDoes) {
  struct Case {
    const char* what;
    std::function<void(std::unique_ptr<CDlgBase>& dialog, const HWND (&)[3])> act;
  };
  const Case cases[] = {
      {"nothing", [](std::unique_ptr<CDlgBase>&, const HWND (&)[3]) {}},
      {"destroys the chosen menu", [](std::unique_ptr<CDlgBase>&, const HWND (&w)[3]) { ::DestroyWindow(w[2]); }},
      {"destroys the middle menu", [](std::unique_ptr<CDlgBase>&, const HWND (&w)[3]) { ::DestroyWindow(w[1]); }},
      {"destroys the top menu", [](std::unique_ptr<CDlgBase>&, const HWND (&w)[3]) { ::DestroyWindow(w[0]); }},
      {"deletes the dialog", [](std::unique_ptr<CDlgBase>& dialog, const HWND (&)[3]) { dialog.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cascade cascade = OpenCascade();
    ASSERT_NE(cascade.windows[2], nullptr);
    HWND windows[3] = {cascade.windows[0], cascade.windows[1], cascade.windows[2]};
    auto* acting = new CActOnChoice(u"inner", [this, &c, &windows] { c.act(dialog_, windows); });
    ASSERT_GE(DuiSystem::Instance()->AddDuiHandler(acting), 0);
    auto* chosen = dynamic_cast<CDuiMenu*>(CDlgPopup::FromHandle(windows[2]));
    ASSERT_NE(chosen, nullptr);
    Messages().clear();
    ClickAt(windows[2], CenterOf(chosen->GetControlByName(u"inner")));
    t::PumpUntilIdle();
    EXPECT_EQ(MessagesOf(u"inner"), (std::vector<UINT>{2}));
    for (HWND hwnd : windows) EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(::GetCapture(), nullptr);
    DuiSystem::Instance()->RemoveDuiHandler(acting);
    dialog_.reset();
    t::PumpUntilIdle();
  }
}

// Escape steps back one level at a time: the innermost menu closes and the
// one it came from takes the keys, until the last one closes.
TEST_F(CascadeChoice, EscapeClosesOneLevelAtATime) {
  Cascade cascade = OpenCascade();
  ASSERT_NE(cascade.windows[2], nullptr);
  for (int level = 2; level >= 0; --level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(::GetActiveWindow(), cascade.windows[level]);
    t::KeyPress(VK_ESCAPE);
    t::PumpUntilIdle();
    EXPECT_FALSE(::IsWindow(cascade.windows[level]));
    for (int open = 0; open < level; ++open) EXPECT_TRUE(::IsWindow(cascade.windows[open]));
  }
  // The parent menus were re-armed on the way: none was left open.
  EXPECT_TRUE(MessagesOf(u"inner").empty());
}

TEST_F(Menus, TrayMenuOpensAboveTheCursorAndStaysOnScreen) {
  WriteMenu("menu_tray.xml", "<menu width=\"100\" item-height=\"20\"><menuitem name=\"a\" title=\"A\"/></menu>");
  dialog_ = MakeBodyDialog("");
  dialog_->SetTrayMenuName(u"xml\\menu_tray.xml");
  struct Case {
    POINT cursor;
    int left, top;  // menu 100 x 24
  };
  const Case cases[] = {
      {{500, 500}, 500, 476},    // its bottom at the cursor
      {{1900, 500}, 1800, 476},  // past the right edge: moved left by its width
      {{500, 5}, 500, 10},       // above the screen: its top at 10
  };
  for (const Case& c : cases) {
    t::ResetInput(c.cursor);
    ::SendMessageW(dialog_->m_hWnd, WM_DUI_TRAY_ICON, 0, WM_RBUTTONDOWN);
    t::PumpUntilIdle();
    CDuiMenu* menu = nullptr;
    for (HWND hwnd : t::TopLevelZOrder())
      if ((menu = dynamic_cast<CDuiMenu*>(CDlgPopup::FromHandle(hwnd)))) break;
    ASSERT_NE(menu, nullptr);
    const RECT rc = WindowRectOf(menu->m_hWnd);
    EXPECT_EQ(rc.left, c.left) << c.cursor.x << "," << c.cursor.y;
    EXPECT_EQ(rc.top, c.top) << c.cursor.x << "," << c.cursor.y;
    ::DestroyWindow(menu->m_hWnd);
    t::PumpUntilIdle();
  }
}

TEST_F(Menus, ItemsByNameAreFoundDepthFirstAndIncludesDoNotRepeat) {
  WriteMenu("deep.xml",
            "<menu width=\"140\" item-height=\"20\">"
            "<menuitem name=\"outer\" title=\"O\"><menuitem name=\"target\" title=\"deep\">"
            "<menuitem name=\"leaf\" title=\"first\"/></menuitem></menuitem>"
            "<menuitem name=\"target\" title=\"shallow\"><menuitem name=\"leaf2\" title=\"second\"/></menuitem>"
            "</menu>");
  auto* menu = new CDuiMenu;
  ASSERT_EQ(menu->LoadXmlFile(u"xml\\deep.xml", nullptr, 0, 0, kDuiMenuCommandMessage, u"target"), 1);
  EXPECT_NE(menu->GetControlByName(u"leaf"), nullptr);
  EXPECT_EQ(menu->GetControlByName(u"leaf2"), nullptr);
  ::DestroyWindow(menu->m_hWnd);
  t::PumpUntilIdle();

  // An included file's items join the menu once, each with the file as its
  // source; an item that includes its own file does not include it again.
  WriteMenu("inc.xml",
            "<menu><menuitem name=\"inc1\" title=\"I1\"/><menuitem name=\"again\" title=\"I2\" menu=\"xml\\inc.xml\"/>"
            "</menu>");
  WriteMenu("main.xml",
            "<menu width=\"140\" item-height=\"20\"><menuitem name=\"host\" title=\"H\" menu=\"xml\\inc.xml\"/>"
            "</menu>");
  menu = new CDuiMenu;
  ASSERT_EQ(menu->LoadXmlFile(u"xml\\main.xml", nullptr, 0, 0, kDuiMenuCommandMessage), 1);
  int includedOnes = 0;
  for (CControlBase* control : menu->GetControls())
    if (control->GetName() == u"inc1") ++includedOnes;
  EXPECT_EQ(includedOnes, 1);  // through "host"; "again" is inside inc.xml already
  EXPECT_NE(Item(menu, u"again"), nullptr);
  EXPECT_EQ(Item(menu, u"inc1")->GetSourceFile(), CString(u"xml\\inc.xml"));
  ::DestroyWindow(menu->m_hWnd);
  t::PumpUntilIdle();
}

TEST_F(Menus, SubMenuPlacement) {
  const std::string cascade =
      "<menu width=\"120\" item-height=\"24\"><menuitem name=\"more\" title=\"More\">"
      "<menuitem name=\"inner\" title=\"Inner\"/></menuitem></menu>";
  WriteMenu("cascade.xml", cascade);
  t::SetMonitors({platform::MonitorDesc{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96},
                  platform::MonitorDesc{RECT{1920, 0, 3840, 1080}, RECT{1920, 0, 3840, 1040}, 96}});
  env_.Folder().Write("xml/dlg_main_lite.xml", "<dlg width=\"300\" height=\"200\"><base/><body><button name=\"b\" pos=\"10,10,50,30\"/></body></dlg>");
  struct Case {
    const char* name;
    bool fromText;
    bool lite;
    POINT at;      // where the menu opens, screen
    int expected;  // sub-menu left relative to the menu's left
    int raise;     // how far above the item top the sub-menu starts
  };
  // Menu 120 x 28, item "more" at (2, 2, 118, 26), sub-menu 120 x 28.
  const Case cases[] = {
      {"room on the right", false, false, {500, 300}, 118, 0},
      {"past the right edge", false, false, {1750, 300}, 118 - 120 - 116, 0},
      {"past the bottom edge", false, false, {500, 1070}, 118, 28 - 24},
      {"text-loaded: always left", true, false, {500, 300}, 118 - 120 - 116, 0},
      {"text-loaded, lite dialog: room", true, true, {500, 300}, 118, 0},
      {"text-loaded, lite dialog: past the work area", true, true, {1850, 300}, 118 - 120 - 116, 0},
  };
  for (const Case& c : cases) {
    dialog_ = c.lite ? MakeDialog(u"xml\\dlg_main_lite.xml") : MakeBodyDialog("<button name=\"b\" pos=\"10,10,50,30\"/>");
    CControlBase* owner = dialog_->GetControl(u"b");
    ASSERT_NE(owner, nullptr) << c.name;
    auto* menu = new CDuiMenu;
    menu->SetAutoClose(FALSE);
    menu->SetOwnerControl(owner);
    const int loaded = c.fromText ? menu->LoadXmlString(CString(platform::Utf8ToUtf16(cascade)), dialog_->m_hWnd,
                                                        c.at.x, c.at.y, kDuiMenuCommandMessage)
                                  : menu->LoadXmlFile(u"xml\\cascade.xml", dialog_->m_hWnd, c.at.x, c.at.y,
                                                      kDuiMenuCommandMessage);
    ASSERT_EQ(loaded, 1) << c.name;
    ::ShowWindow(menu->m_hWnd, SW_SHOW);
    menu->SetAutoClose(TRUE);
    t::PumpUntilIdle();
    CMenuItem* more = Item(menu, u"more");
    t::MouseMove(menu->m_hWnd, CenterOf(more));
    t::PumpUntilIdle();
    CDuiMenu* sub = more->GetSubMenu();
    ASSERT_NE(sub, nullptr) << c.name;
    const RECT menuRect = WindowRectOf(menu->m_hWnd);
    const RECT subRect = WindowRectOf(sub->m_hWnd);
    EXPECT_EQ(subRect.left - menuRect.left, c.expected) << c.name;
    EXPECT_EQ(menuRect.top + more->GetRect().top - subRect.top, c.raise) << c.name;
    ::DestroyWindow(menu->m_hWnd);
    t::PumpUntilIdle();
    dialog_.reset();
    t::PumpUntilIdle();
  }
}

}  // namespace
