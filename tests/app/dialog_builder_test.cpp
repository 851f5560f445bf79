// The application's dialog builder: the class it makes for each kind of
// document, whether the document comes as a file or as text, and the size a
// region dialog gets.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/dialog/tq_dlg.h"
#include "app/dialog_builder/app_dialog_builder.h"
#include "app/region_dialog/rgn_dlg_base.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

// The two narrow documents are written to disk by the fixture and the UTF-16 ones are handed over
// directly as text. Their sizes differ (300x200 and 280x160 in the files, 220x120 in the texts),
// so a measured window also tells which document it was made from.
const char* kRegionFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><rgn_dlg name=\"dlg_region\" width=\"300\" height=\"200\" "
    "roundcorner=\"10\" crbk=\"405060\"/>";
const char* kPlainFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_plain\" width=\"280\" height=\"160\" crbk=\"405060\"/>";
const char16_t* kRegionText =
    u"<?xml version=\"1.0\" encoding=\"utf-8\"?><rgn_dlg name=\"dlg_text\" width=\"220\" height=\"120\"/>";
const char16_t* kRegionTextWithoutSize = u"<?xml version=\"1.0\" encoding=\"utf-8\"?><rgn_dlg name=\"dlg_nosize\"/>";
const char16_t* kPlainText = u"<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_text\" width=\"220\" height=\"120\"/>";
// Breaks off inside the height attribute: the root tag reads rgn_dlg, but the document cannot be
// parsed, so the tests expect the plain class for it.
const char16_t* kBroken = u"<?xml version=\"1.0\"?><rgn_dlg width=\"100\" height=";

class DialogBuilder : public ::testing::Test {
 protected:
  DialogBuilder()
      : env_("<res type='xml' name='dlg_region' file='dlg_region.xml'/>"
             "<res type='xml' name='dlg_plain' file='dlg_plain.xml'/>") {
    env_.Folder().Write("xml/dlg_region.xml", kRegionFile);
    env_.Folder().Write("xml/dlg_plain.xml", kPlainFile);
    // The builder is registered statically with DuiSystem, not with this environment, so each test
    // sets it and the destructor takes it back. The destructor's body runs before env_ is
    // destroyed, so the registration ends first.
    DuiSystem::SetDialogBuilder(&AppDialogBuilder());
  }
  ~DialogBuilder() override { DuiSystem::SetDialogBuilder(nullptr); }

  ControlsEnvironment env_;
};

// Goes through the dialog system, so a row can name a registered template (dlg_region leads to
// dlg_region.xml) or carry the document itself.
TEST_F(DialogBuilder, TheRootElementChoosesTheClass) {
  struct Row {
    const char16_t* reference;  // a template name or the document itself
    bool region;
    int width, height;  // of the window, once made
  };
  const Row rows[] = {
      {u"dlg_region", true, 300, 200},
      {u"dlg_plain", false, 280, 160},
      {kRegionText, true, 220, 120},
      {kPlainText, false, 220, 120},
      {kBroken, false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.reference));
    IDuiSystemDialog* dialog =
        env_.Dui().CreateDuiDialog(row.reference, nullptr, CString(), FALSE, 0, TRUE, TRUE, 0, CString());
    ASSERT_NE(dialog, nullptr);
    CDlgBase* base = dialog->GetSystemDlgBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(dynamic_cast<CRgnDlgBase*>(base) != nullptr, row.region);
    // Holds for region rows too: CRgnDlgBase must still be usable as a CTQDlg, so only the cast
    // before this one tells the two kinds apart.
    EXPECT_NE(dynamic_cast<CTQDlg*>(base), nullptr);
    EXPECT_EQ(dialog->GetSystemKind(), CString(row.region ? u"rgn_dlg" : u"dlg"));
    ASSERT_TRUE(::IsWindow(base->m_hWnd));
    // The kBroken row has width 0 and skips the size check; its dialog must still have a window.
    if (row.width > 0) {
      const RECT rc = WindowRectOf(base->m_hWnd);
      EXPECT_EQ(rc.right - rc.left, row.width);
      EXPECT_EQ(rc.bottom - rc.top, row.height);
    }
    if (row.region) {
      EXPECT_TRUE(static_cast<CRgnDlgBase*>(base)->IsLayered());
    }
    t::PumpUntilIdle();
  }
}

TEST_F(DialogBuilder, TheFileFirstThenTheText) {
  struct Row {
    const char16_t* file;
    const char16_t* text;
    bool region;
  };
  // The first two rows pair a file and a text with opposite roots, so the class made shows which
  // one was read. With dlg_region.xml and kPlainText, a region dialog can only have come from the
  // file.
  const Row rows[] = {
      {u"dlg_region.xml", kPlainText, true},   // the file wins
      {u"dlg_plain.xml", kRegionText, false},  // the file wins
      {u"missing.xml", kRegionText, true},     // no file: the text
      {u"", kRegionText, true},
      {u"missing.xml", kBroken, false},        // neither parses
      {u"", u"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.file) + " / " + Narrow(row.text));
    // Calls the builder directly, with a file name instead of a registered template name; the
    // caller owns the dialog it returns.
    std::unique_ptr<IDuiSystemDialog> dialog(AppDialogBuilder().BuildDialog(kTemplateId, nullptr, TRUE, row.file, row.text));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dynamic_cast<CRgnDlgBase*>(dialog->GetSystemDlgBase()) != nullptr, row.region);
    EXPECT_EQ(dialog->GetSystemTemplateId(), kTemplateId);
  }
}

TEST_F(DialogBuilder, ARegionDialogWithoutASizeTakesTheDialogsOwnValuesWhenItsWindowIsMade) {
  std::unique_ptr<IDuiSystemDialog> built(
      AppDialogBuilder().BuildDialog(kTemplateId, nullptr, TRUE, CString(), kRegionTextWithoutSize));
  auto* region = dynamic_cast<CRgnDlgBase*>(built->GetSystemDlgBase());
  ASSERT_NE(region, nullptr);
  region->SetXmlContent(kRegionTextWithoutSize);
  // The empty control name addresses the dialog itself. Both values must be set before Create,
  // since the size is taken when the window is made: 260 and 140 here become the window's width
  // and height.
  region->SetControlValue(CString(), u"width", u"260");
  region->SetControlValue(CString(), u"height", u"140");
  ASSERT_TRUE(region->Create(kTemplateId, nullptr));
  t::PumpUntilIdle();
  const RECT rc = WindowRectOf(region->m_hWnd);
  EXPECT_EQ(rc.right - rc.left, 260);
  EXPECT_EQ(rc.bottom - rc.top, 140);
}

}  // namespace
