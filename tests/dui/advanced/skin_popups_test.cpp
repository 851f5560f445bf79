// The skin chooser and the quantity popup opened the way users open them:
// the dialog's skin button and a button's "dlg_vol:" action, with clicks on
// the popups' own controls and the dialog's pixels read back.
#include <gtest/gtest.h>

#include "dui/advanced/skin_popups.h"
#include "dui/controls/dui_button.h"
#include "foundation/singleton_manager.h"
#include "foundation/user_setting.h"
#include "platform/shell/commdlg.h"
#include "tests/dui/advanced/advanced_support.h"

using namespace advtest;

namespace {

const char kSkinXml[] =
    "<popup width=\"200\" height=\"120\">"
    "<button name=\"skin.button.image\" pos=\"10,5,50,25\"/>"
    "<button name=\"skin.button.color\" pos=\"60,5,100,25\"/>"
    "<rect name=\"skin.pic.select\" pos=\"10,26,50,28\" crfill=\"FF0000\"/>"
    "<selectbox name=\"skin.box.image\" image=\"1\" col=\"2\" row=\"1\" pos=\"10,30,190,80\"/>"
    "<selectbox name=\"skin.box.color\" show=\"0\" col=\"2\" row=\"1\" pos=\"10,30,190,80\">"
    "<item color=\"FF0000\"/><item color=\"00FF00\"/></selectbox>"
    "<button name=\"skin.button.customize\" pos=\"10,90,80,110\"/></popup>";

class SkinChooser : public ::testing::Test {
 protected:
  SkinChooser() : env_("<res type=\"xml\" name=\"dlg_skin\" file=\"xml\\skin.xml\"/>") {
    env_.Folder().Write("xml/skin.xml", kSkinXml);
    dialog_ = MakeBodyDialog("", 400, 300, "<button name=\"button.skin\" pos=\"300,5,330,25\"/>");
  }
  ~SkinChooser() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }
  CDlgSkin* Open() {
    ClickAt(dialog_->m_hWnd, CenterOf(dialog_->GetBaseControl(u"button.skin")));
    return dynamic_cast<CDlgSkin*>(dialog_->GetPopup());
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
};

TEST_F(SkinChooser, OpensUnderTheButtonAndTogglesItsTabs) {
  CDlgSkin* skin = Open();
  ASSERT_NE(skin, nullptr);
  // 95 pixels left of the button, at its bottom edge.
  const POINT expected = t::ClientToScreenPoint(dialog_->m_hWnd, POINT{300 - 95, 25});
  const RECT rc = WindowRectOf(skin->m_hWnd);
  EXPECT_EQ(rc.left, expected.x);
  EXPECT_EQ(rc.top, expected.y);
  HWND hwnd = skin->m_hWnd;
  CControlBase* marker = skin->GetControlByName(u"skin.pic.select");
  const CRect start = marker->GetRect();

  // The current tab again: nothing moves.
  ClickAt(hwnd, CenterOf(skin->GetControlByName(u"skin.button.image")));
  EXPECT_EQ(marker->GetRect(), start);
  EXPECT_EQ(skin->GetCurrentTab(), 1);

  ClickAt(hwnd, CenterOf(skin->GetControlByName(u"skin.button.color")));
  EXPECT_EQ(skin->GetCurrentTab(), 0);
  EXPECT_EQ(marker->GetRect(), CRect(start.left + 40, start.top, start.right + 40, start.bottom));
  EXPECT_TRUE(skin->GetControlByName(u"skin.box.color")->GetVisible());
  EXPECT_FALSE(skin->GetControlByName(u"skin.box.image")->GetVisible());
  ClickAt(hwnd, CenterOf(skin->GetControlByName(u"skin.button.color")));
  EXPECT_EQ(marker->GetRect().left, start.left + 40);

  ClickAt(hwnd, CenterOf(skin->GetControlByName(u"skin.button.image")));
  EXPECT_EQ(marker->GetRect(), start);
  EXPECT_TRUE(skin->GetControlByName(u"skin.box.image")->GetVisible());
  ::DestroyWindow(hwnd);
}

// Escape closes the skin chooser, and the dialog lets go of it.
TEST_F(SkinChooser, EscapeClosesIt) {
  CDlgSkin* skin = Open();
  ASSERT_NE(skin, nullptr);
  const HWND hwnd = skin->m_hWnd;
  ::SetActiveWindow(hwnd);
  t::PumpUntilIdle();
  t::KeyPress(VK_ESCAPE);
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(dialog_->GetPopup(), nullptr);
}

TEST_F(SkinChooser, APickRecoloursTheDialogAndCustomiseAsksTheOpenFileDialog) {
  int asked = 0;
  platform::SetOpenFileHandler([&](const platform::OpenFileRecord& record) -> std::optional<std::u16string> {
    EXPECT_EQ(record.owner, dialog_->m_hWnd);
    ++asked;
    return std::nullopt;
  });
  CDlgSkin* skin = Open();
  ASSERT_NE(skin, nullptr);
  HWND hwnd = skin->m_hWnd;
  ClickAt(hwnd, CenterOf(skin->GetControlByName(u"skin.button.color")));
  // The right-hand cell: green.
  CControlBase* box = skin->GetControlByName(u"skin.box.color");
  const CRect cells = box->GetRect();
  ClickAt(hwnd, CPoint(cells.left + cells.Width() * 3 / 4, cells.CenterPoint().y));
  EXPECT_TRUE(::IsWindow(hwnd));  // stays open after a pick
  EXPECT_EQ(dialog_->GetBackgroundColor(), RGB(0, 0xFF, 0));
  RepaintAll(*dialog_);
  EXPECT_EQ(Capture(dialog_->m_hWnd).ColorAt(100, 200), RGB(0, 0xFF, 0));

  ClickAt(hwnd, CenterOf(skin->GetControlByName(u"skin.button.customize")));
  t::PumpUntilIdle();
  platform::SetOpenFileHandler(nullptr);
  EXPECT_EQ(asked, 1);
  // Cancelled: the colour stays.
  EXPECT_EQ(dialog_->GetBackgroundColor(), RGB(0, 0xFF, 0));
  ::DestroyWindow(hwnd);
}

// A double click on 自訂圖片 asks for one file: the open-file dialog takes
// the activation from the chooser, which closes, and holds the dialog
// disabled while it runs its loop; the second press of the double click
// reaches neither. Afterwards the dialog takes input and is active again.
TEST_F(SkinChooser, ADoubleClickOnCustomiseAsksOnceWithTheChooserClosedAndTheDialogHeld) {
  const t::FrozenClock clock;
  int asked = 0;
  HWND popup = nullptr;
  bool dialogEnabledWhileOpen = true;
  bool popupClosedWhileOpen = false;
  platform::SetOpenFileHandler([&](const platform::OpenFileRecord&) -> std::optional<std::u16string> {
    ++asked;
    dialogEnabledWhileOpen = ::IsWindowEnabled(dialog_->m_hWnd) != FALSE;
    // The chooser's own loop dispatches the program's messages meanwhile.
    t::PumpUntilIdle();
    popupClosedWhileOpen = !::IsWindow(popup);
    return std::nullopt;
  });
  CDlgSkin* skin = Open();
  ASSERT_NE(skin, nullptr);
  popup = skin->m_hWnd;
  ::SetActiveWindow(popup);
  const POINT customise = CenterOf(skin->GetControlByName(u"skin.button.customize"));
  t::MouseMove(popup, customise);
  t::PumpUntilIdle();
  // Both clicks arrive before the program handles the first.
  t::Click(popup, customise);
  t::Click(popup, customise);
  t::PumpUntilIdle();
  platform::SetOpenFileHandler(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(dialogEnabledWhileOpen);
  EXPECT_TRUE(popupClosedWhileOpen) << "the skin chooser stayed open beside the open-file dialog";
  EXPECT_EQ(dialog_->GetPopup(), nullptr);
  EXPECT_TRUE(::IsWindowEnabled(dialog_->m_hWnd));
  EXPECT_EQ(::GetActiveWindow(), dialog_->m_hWnd);
}

TEST_F(SkinChooser, APickWithoutADialogWindowIsFreedByTheChooser) {
  // No dialog window to take the record a pick makes: the chooser frees it
  // (the sanitizer build would report it lost otherwise).
  auto* skin = new CDlgSkin;
  skin->LoadXmlFile(u"xml\\skin.xml");
  ASSERT_TRUE(skin->Create(nullptr, 600, 400, 800, 520, kDuiSkinPopupMessage));
  ::ShowWindow(skin->m_hWnd, SW_SHOW);
  t::PumpUntilIdle();
  HWND hwnd = skin->m_hWnd;
  ClickAt(hwnd, CenterOf(skin->GetControlByName(u"skin.button.color")));
  CControlBase* box = skin->GetControlByName(u"skin.box.color");
  ClickAt(hwnd, CPoint(box->GetRect().left + 5, box->GetRect().CenterPoint().y));
  ASSERT_TRUE(::IsWindow(hwnd));
  EXPECT_EQ(skin->GetCurrentTab(), 0);
  ::DestroyWindow(hwnd);
  t::PumpUntilIdle();
}

class QuantityPopup : public ::testing::Test {
 protected:
  QuantityPopup() {
    env_.Folder().Write("xml/vol.xml",
                        "<popup width=\"120\" height=\"40\"><button name=\"button.0\" pos=\"0,0,40,40\" title=\"a\"/>"
                        "<button name=\"button.1\" pos=\"40,0,80,40\" title=\"b\"/>"
                        "<button name=\"button.2\" pos=\"80,0,120,40\" title=\"c\"/></popup>");
    steps_ = GetService<CUserSetting>()->m_vecSteps;
    GetService<CUserSetting>()->m_vecSteps = {1, 5, 10, 50};
    dialog_ = MakeBodyDialog(
        "<button name=\"vol\" pos=\"20,20,120,50\" pop_xml=\"dlg_vol:xml\\vol.xml\" pop_item=\"qty\"/>"
        "<text name=\"qty\" pos=\"20,60,120,80\" title=\"0\"/><text name=\"qty2\" pos=\"20,90,120,110\" title=\"0\"/>");
  }
  ~QuantityPopup() override {
    dialog_.reset();
    t::PumpUntilIdle();
    GetService<CUserSetting>()->m_vecSteps = steps_;
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  std::vector<std::uint32_t> steps_;
};

TEST_F(QuantityPopup, TitlesFromTheStepsAndAPressWritesTheTargetAndCloses) {
  ClickAt(dialog_->m_hWnd, CenterOf(dialog_->GetControl(u"vol")));
  auto* vol = dynamic_cast<CDlgVol*>(dialog_->GetPopup());
  ASSERT_NE(vol, nullptr);
  HWND hwnd = vol->m_hWnd;
  // Upper-left of the screen: right of the button, hanging below it.
  const POINT expected = t::ClientToScreenPoint(dialog_->m_hWnd, POINT{120, 50});
  EXPECT_EQ(WindowRectOf(hwnd).left, expected.x);
  EXPECT_EQ(WindowRectOf(hwnd).top, expected.y);
  // Three buttons, four numbers: the first three shown.
  const char16_t* titles[] = {u"1", u"5", u"10"};
  for (int i = 0; i < 3; ++i) {
    CString name;
    name.Format(u"button.%d", i);
    EXPECT_EQ(dynamic_cast<CDuiButton*>(vol->GetControlByName(name))->GetTitle(), CString(titles[i]));
  }
  t::MouseMove(hwnd, CPoint(60, 20));
  t::PumpUntilIdle();
  t::MouseDown(hwnd, CPoint(60, 20));
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));  // closed on the press
  t::MouseUp(dialog_->m_hWnd, CPoint(10, 10));
  t::PumpUntilIdle();
  auto title = [&](const CString& name) { return dynamic_cast<CControlBaseFont*>(dialog_->GetControl(name))->GetTitle(); };
  EXPECT_EQ(title(u"qty"), CString(u"5"));
  EXPECT_EQ(title(u"qty2"), CString(u"0"));
}

TEST_F(QuantityPopup, WithoutOwnerItClosesAndWritesNothing) {
  auto* vol = new CDlgVol(u"qty", {7});
  vol->LoadXmlFile(u"xml\\vol.xml");
  ASSERT_TRUE(vol->Create(dialog_->m_hWnd, 600, 400, 720, 440, kDuiVolPopupMessage));
  ::ShowWindow(vol->m_hWnd, SW_SHOW);
  t::PumpUntilIdle();
  HWND hwnd = vol->m_hWnd;
  EXPECT_EQ(dynamic_cast<CDuiButton*>(vol->GetControlByName(u"button.0"))->GetTitle(), CString(u"7"));
  EXPECT_EQ(dynamic_cast<CDuiButton*>(vol->GetControlByName(u"button.1"))->GetTitle(), CString(u"b"));
  ClickAt(hwnd, CPoint(20, 20));
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(dynamic_cast<CControlBaseFont*>(dialog_->GetControl(u"qty"))->GetTitle(), CString(u"0"));
}

}  // namespace

namespace {

TEST_F(QuantityPopup, ClosedByDeactivationThenItsOwnersLetGo) {
  ClickAt(dialog_->m_hWnd, CenterOf(dialog_->GetControl(u"vol")));
  auto* vol = dynamic_cast<CDlgVol*>(dialog_->GetPopup());
  ASSERT_NE(vol, nullptr);
  HWND hwnd = vol->m_hWnd;
  ::SetActiveWindow(hwnd);
  t::PumpUntilIdle();
  ::SetActiveWindow(dialog_->m_hWnd);
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(dialog_->GetPopup(), nullptr);
  // The dialog and then the opening button close what is already gone.
  dialog_->CloseDlgPopup();
  delete dialog_->GetControl(u"vol");
  t::PumpUntilIdle();
  EXPECT_EQ(dynamic_cast<CControlBaseFont*>(dialog_->GetControl(u"qty"))->GetTitle(), CString(u"0"));
}

}  // namespace
