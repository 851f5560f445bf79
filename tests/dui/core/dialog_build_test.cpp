// Building a skinned dialog from XML: size, minimum and maximum tracking
// sizes at two dpi values, stored values, fitting to the work area, function
// flags, attribute rejects and skins that lack parts.
#include "tests/dui/core/fixtures/dialog_support.h"

#include <thread>

namespace {

using namespace dlgtest;

// Builds dialogs from skin names, inline XML or stored values and checks the resulting window,
// limits, flags and log text. Tests about layout create a real window and read it back through
// window messages and rectangles; those about single attributes call SetAttribute on a dialog that
// was never created. Each test gets its own environment, whose folder holds the pictures and the
// captured log.
class DialogBuild : public ::testing::Test {
 protected:
  DialogEnvironment env_;
};

// The maximum track size is preset to 100000 and the rest to zero, so a field the dialog leaves
// alone can be told from one it fills in.
MINMAXINFO MinMaxOf(HWND hwnd) {
  MINMAXINFO info{};
  info.ptMaxTrackSize = POINT{100000, 100000};
  ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info;
}

// The second row is the first scaled by 144 / 96 = 1.5: width 400 becomes 600, minimum 320 becomes
// 480 and maximum 800 becomes 1200.
TEST_F(DialogBuild, SizeAndTrackingLimitsFollowTheDpi) {
  struct Row {
    int dpi;
    SIZE window, minTrack;
    LONG maxTrackWidth;
  };
  const Row rows[] = {
      {96, {400, 300}, {320, 200}, 800},
      {144, {600, 450}, {480, 300}, 1200},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dpi);
    dui::SetDisplayDpiForTests(row.dpi, row.dpi);
    // Both dpi calls come before MakeDialog, so the dialog is built under this row's dpi.
    DuiInitDpiValues(0, 0);
    auto dialog = MakeDialog(u"dlg_test");
    ASSERT_TRUE(::IsWindow(dialog->m_hWnd));
    const RECT rc = WindowRectOf(dialog->m_hWnd);
    EXPECT_EQ(rc.right - rc.left, row.window.cx);
    EXPECT_EQ(rc.bottom - rc.top, row.window.cy);
    const MINMAXINFO info = MinMaxOf(dialog->m_hWnd);
    EXPECT_EQ(info.ptMinTrackSize.x, row.minTrack.cx);
    EXPECT_EQ(info.ptMinTrackSize.y, row.minTrack.cy);
    EXPECT_EQ(info.ptMaxTrackSize.x, row.maxTrackWidth);
    // The height is not limited by "Max_height".
    EXPECT_EQ(info.ptMaxTrackSize.y, 100000);
    // The maximised size is the 1920 x 1040 work area, the same in both rows because it does not
    // scale with the dpi.
    EXPECT_EQ(info.ptMaxSize.x, 1920);
    EXPECT_EQ(info.ptMaxSize.y, 1040);
    EXPECT_TRUE(dialog->IsInitialized());
    EXPECT_EQ(dialog->GetTitle(), CString(u"測試視窗"));
    dui::ResetDpiForTests();
  }
}

// Without min-width, the dialog's own width becomes the minimum, and so does its height unless
// min-height is given. Once min-width is present nothing is filled in, so a missing min-height
// stays 0.
TEST_F(DialogBuild, MinimumsFromTheSizeAndExplicitMinimumHeight) {
  struct Row {
    const char16_t* attributes;
    SIZE min;
  };
  const Row rows[] = {
      {u"width='300' height='200'", {300, 200}},
      // An explicit minimum height stays when the minimum width is absent.
      {u"width='300' height='200' min-height='150'", {300, 150}},
      {u"width='300' height='200' min-width='250'", {250, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.attributes));
    CString xml;
    xml.Format(u"<dlg %s/>", row.attributes);
    auto dialog = MakeDialog(xml);
    EXPECT_EQ(dialog->GetMinSize(), CSize(row.min.cx, row.min.cy));
  }
}

TEST_F(DialogBuild, NoRootUsesStoredSizeAndAppliesStoredControlValues) {
  auto dialog = std::make_unique<CDlgBase>(kTemplateId, nullptr, TRUE);
  // The root is not "dlg", so its width of 999 is ignored. The values stored under the empty name
  // belong to the dialog itself and supply 400 x 250 instead.
  dialog->SetXmlContent(u"<window width='999'/>");
  dialog->SetControlValue(CString(), u"width", u"400");
  dialog->SetControlValue(CString(), u"height", u"250");
  dialog->Create(kTemplateId);
  t::PumpUntilIdle();
  const RECT rc = WindowRectOf(dialog->m_hWnd);
  EXPECT_EQ(rc.right - rc.left, 400);
  EXPECT_EQ(rc.bottom - rc.top, 250);
  EXPECT_TRUE(dialog->GetBodyControls().empty());

  auto box = std::make_unique<CDlgBase>(kTemplateId, nullptr, TRUE);
  box->SetXmlFile(u"dlg_msgbox");
  CString name;
  name.Format(u"msgbox.type.%u", 3u);
  box->SetControlValue(name, u"show", u"1");
  box->SetControlValue(u"msgbox.text", u"title", u"內容");
  // A stored value whose control does not exist must not disturb the build or the values stored
  // for others.
  box->SetControlValue(u"no.such.control", u"show", u"1");
  box->Create(kTemplateId);
  t::PumpUntilIdle();
  ASSERT_NE(box->GetControl(name), nullptr);
  EXPECT_TRUE(box->GetControl(name)->GetVisible());
  // Type 4 had no stored "show" value and stays hidden, so the value for type 3 reached that
  // control alone.
  EXPECT_FALSE(box->GetControl(u"msgbox.type.4")->GetVisible());
  auto* text = dynamic_cast<CControlBaseFont*>(box->GetControl(u"msgbox.text"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetTitle(), CString(u"內容"));
}

// The minimum is cut together with the window: 1950 x 1200 becomes 1920 x 1040. Otherwise the
// smallest allowed size would exceed the work area.
TEST_F(DialogBuild, LargerThanTheWorkAreaIsCutToIt) {
  auto dialog = MakeDialog(u"<dlg width='2000' height='1500' min-width='1950' min-height='1200'/>");
  const RECT rc = WindowRectOf(dialog->m_hWnd);
  EXPECT_EQ(rc.right - rc.left, 1920);
  EXPECT_EQ(rc.bottom - rc.top, 1040);
  EXPECT_EQ(dialog->GetMinSize(), CSize(1920, 1040));
}

// Names are split at "|" and their bits combined; an unknown name adds nothing, so
// "auto_offset|nonsense" is just 1. A single name may stand for several bits, as function_dlg does
// with 13 = 8 + 4 + 1.
TEST_F(DialogBuild, FunctionFlags) {
  struct Row {
    const char16_t* func;
    UINT flags;
  };
  const Row rows[] = {
      {u"only_one|amount_limit", 10},
      {u"function_dlg", 13},
      {u"auto_offset|nonsense", 1},
      {u"nonsense", 0},
      {u"", 0},
  };
  for (const Row& row : rows) {
    // A fresh dialog for each row keeps flags from one row out of the next.
    CDlgBase dialog(kTemplateId);
    dialog.SetAttribute(u"func", row.func, TRUE);
    EXPECT_EQ(dialog.GetFuncFlags(), row.flags) << Narrow(row.func);
  }
}

// Attribute names are case-sensitive: "Max_width" is taken and "max_width" refused. An empty or
// unknown picture is refused as well.
TEST_F(DialogBuild, AttributesTheDialogDoesNotOwnAreRejected) {
  CDlgBase dialog(kTemplateId);
  struct Row {
    const char16_t* name;
    const char16_t* value;
    HRESULT result;
  };
  const Row rows[] = {
      {u"width", u"300", 1},          {u"Max_width", u"900", 1},    {u"max_width", u"900", E_FAIL},
      {u"resize", u"", E_FAIL},       {u"img-shadow", u"", E_FAIL}, {u"img-shadow", u"skin:NOPE", E_FAIL},
      {u"img-shadow", u"missing.png", E_FAIL}, {u"no-such", u"1", E_FAIL}, {u"name", u"x", 1},
  };
  for (const Row& row : rows)
    EXPECT_EQ(dialog.SetAttribute(row.name, row.value, TRUE), row.result) << Narrow(row.name);
  EXPECT_EQ(dialog.GetDialogSize().cx, 300);
  EXPECT_EQ(dialog.GetMaxSize().cx, 900);
}

TEST_F(DialogBuild, AShadowPictureThatFailsLeavesNone) {
  t::PixelImage picture;
  picture.width = 20;
  picture.height = 10;
  picture.pixels.assign(20 * 10, 0x80000000u);
  // The folder has to exist before the picture is written into it.
  env_.Folder().MakeFolder("skins");
  ASSERT_TRUE(t::WritePng(picture, env_.Folder().LinuxPath() + "/skins/shadow.png"));
  CDlgBase dialog(kTemplateId);
  EXPECT_EQ(dialog.SetAttribute(u"img-shadow", u"skins\\shadow.png", TRUE), 1);
  ASSERT_NE(dialog.GetShadow().GetImage(), nullptr);
  EXPECT_EQ(dialog.GetShadow().GetImageWidth(), 20);
  EXPECT_EQ(dialog.GetShadow().GetImageHeight(), 10);
  EXPECT_EQ(dialog.SetAttribute(u"shadow-wlt", u"7", TRUE), 1);
  EXPECT_EQ(dialog.GetShadow().edgeLeft, 7);
  // The good picture is loaded again before each bad name, so the null image afterwards comes from
  // the failed load and not from an earlier round.
  for (const char16_t* bad : {u"missing.png", u"skin:NOPE", u""}) {
    EXPECT_EQ(dialog.SetAttribute(u"img-shadow", u"skins\\shadow.png", TRUE), 1);
    EXPECT_EQ(dialog.SetAttribute(u"img-shadow", bad, TRUE), E_FAIL) << Narrow(bad);
    EXPECT_EQ(dialog.GetShadow().GetImage(), nullptr) << Narrow(bad);
    EXPECT_EQ(dialog.GetShadow().GetImageWidth(), 0);
  }
}

TEST_F(DialogBuild, SkinWithoutButtonsAndWithZeroSizeStillWorks) {
  // The capture starts before the dialog is built, because the messages checked below are logged
  // during the build.
  duitest::CapturedLog log(env_.Folder());
  auto dialog = MakeDialog(u"dlg_bare");
  ASSERT_TRUE(::IsWindow(dialog->m_hWnd));
  const RECT rc = WindowRectOf(dialog->m_hWnd);
  EXPECT_GT(rc.right - rc.left, 0);
  EXPECT_GT(rc.bottom - rc.top, 0);
  EXPECT_TRUE(::IsWindowVisible(dialog->m_hWnd));
  // The unknown tag is logged and the build goes on, leaving one body control.
  ASSERT_EQ(dialog->GetBodyControls().size(), 1u);
  EXPECT_NE(log.Text().find("has no size"), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find("unknowntag"), std::string::npos) << log.Text();

  // No title buttons: the commands that need them do nothing.
  ::SendMessageW(dialog->m_hWnd, WM_CLOSE, 0, 0);
  dialog->OnBaseMessage(900, CTRL_MSG_BUTTON_UP, 0, 0);
  dialog->ShowSkinPopup();
  t::PumpUntilIdle();
  // WM_CLOSE was among the messages sent, so a window that is still visible shows that closing had
  // no effect.
  EXPECT_TRUE(::IsWindowVisible(dialog->m_hWnd));

  // A document that is not XML at all.
  auto broken = MakeDialog(u"<dlg width='300'");
  EXPECT_TRUE(::IsWindow(broken->m_hWnd));
  EXPECT_NE(log.Text().find("no \"dlg\" element"), std::string::npos) << log.Text();
}

TEST_F(DialogBuild, TestMainThreadOnlyLogs) {
  duitest::CapturedLog log(env_.Folder());
  auto dialog = MakeDialog(u"<dlg width='200' height='100'/>");
  dialog->TestMainThread();
  EXPECT_EQ(log.Text().find("TestMainThread failed"), std::string::npos);
  std::thread other([&] { dialog->TestMainThread(); });
  // Joining first makes sure the other thread has finished logging before the text is read.
  other.join();
  EXPECT_NE(log.Text().find("TestMainThread failed"), std::string::npos);
}

TEST_F(DialogBuild, LayoutJsonCarriesTheXmlName) {
  auto dialog = MakeDialog(u"dlg_test");
  rapidjson::Document document;
  // The value starts as an array on purpose: SaveToJson must turn whatever it is given into an
  // object. Its memory comes from the document's allocator, so the document is declared first and
  // outlives it.
  rapidjson::Value value(rapidjson::kArrayType);
  dialog->SaveToJson(value, document.GetAllocator());
  ASSERT_TRUE(value.IsObject());
  ASSERT_TRUE(value.HasMember("xml"));
  EXPECT_STREQ(value["xml"].GetString(), "dlg_test");
  dialog->LoadFromJson(value);
  // A number in place of an object must be tolerated; the test passes if the call simply returns.
  dialog->LoadFromJson(rapidjson::Value(5));
}

}  // namespace
