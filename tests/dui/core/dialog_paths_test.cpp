// Paths of the dialog's window management and input that later controls
// lean on: the open-window limit and the cascade, ShowFront, the lite
// layout, deactivation messages 22 and 24, dropped files and a control
// drag that ends in a drop or in a dialog.
#include "tests/dui/core/fixtures/dialog_support.h"
#include "tests/dui/core/runtime_support.h"

#include <filesystem>

#include "dui/core/dui_handler.h"

namespace {

using namespace dlgtest;
using rttest::CRecordingHandler;
using rttest::Deliveries;

class DialogPaths : public ::testing::Test {
 protected:
  void SetUp() override { rttest::ResetLogs(); }
  void TearDown() override { rttest::ResetLogs(); }
  std::vector<UINT> Messages() const {
    std::vector<UINT> out;
    for (const rttest::Delivery& d : Deliveries()) out.push_back(d.msg);
    return out;
  }
  DialogEnvironment env_;
};

TEST_F(DialogPaths, EightCountedWindowsAtMostAndCascadingOffsets) {
  std::vector<std::unique_ptr<CDlgBase>> open;
  auto show = [&](const char16_t* xml) {
    open.push_back(MakeDialog(xml));
    CDlgBase* dialog = open.back().get();
    dialog->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog->OnShowWindow(TRUE, 0);  // as the application's dialog does on WM_SHOWWINDOW
    t::PumpUntilIdle();
    return dialog;
  };
  const char16_t* counted = u"<dlg width='100' height='50' func='amount_limit'/>";
  for (int i = 0; i < 8; ++i) show(counted);
  EXPECT_EQ(env_.Dui().GetAmountLimitCount(), 8);
  {
    BoxCloser closer;
    CDlgBase* ninth = show(counted);
    EXPECT_EQ(BoxCloser::Texts(), std::vector<CString>{CString(u"外開視窗數量已到達上限，請減少外開視窗數量。")});
    EXPECT_FALSE(::IsWindowVisible(ninth->m_hWnd));
  }
  EXPECT_EQ(env_.Dui().GetAmountLimitCount(), 8);
  // One fewer and the next one opens.
  open.front()->OnShowWindow(FALSE, 0);
  CDlgBase* eighth = show(counted);
  EXPECT_TRUE(::IsWindowVisible(eighth->m_hWnd));
  EXPECT_EQ(env_.Dui().GetAmountLimitCount(), 8);

  // Auto-offset windows cascade by 25 pixels and start over at the seventh.
  open.clear();
  std::vector<LONG> lefts;
  for (int i = 0; i < 7; ++i) {
    CDlgBase* dialog = show(u"<dlg width='100' height='50' func='auto_offset'/>");
    env_.Dui().AddDuiDialog(dialog);  // counted among the listed dialogs
    const RECT rc = WindowRectOf(dialog->m_hWnd);
    lefts.push_back(rc.left);
    EXPECT_EQ(rc.top, rc.left);
  }
  EXPECT_EQ(lefts, (std::vector<LONG>{0, 25, 50, 75, 100, 125, 0}));
}

TEST_F(DialogPaths, ShowFrontShowsTheSingleMessageFirst) {
  auto plain = MakeDialog(u"<dlg width='100' height='50'/>");
  auto noted = MakeDialog(u"<dlg width='100' height='50' single-message='已開啟'/>");
  for (CDlgBase* dialog : {plain.get(), noted.get()}) {
    dialog->ShowWindow(SW_MINIMIZE);
    t::PumpUntilIdle();
    BoxCloser closer;
    dialog->ShowFront();
    t::PumpUntilIdle();
    EXPECT_TRUE(::IsWindowVisible(dialog->m_hWnd));
    EXPECT_FALSE(::IsIconic(dialog->m_hWnd));
    EXPECT_EQ(::GetFocus(), dialog->m_hWnd);
    EXPECT_EQ(BoxCloser::Texts(), dialog == noted.get() ? std::vector<CString>{CString(u"已開啟")}
                                                        : std::vector<CString>{});
  }
}

const char16_t kLite[] =
    u"<dlg width='600' height='300' min-width='200' min-height='200' Max_width='600'><base>"
    u"<testbox name='button.min' id='900' pos='0,0,20,20'/><testbox name='button.max.lite' id='901' "
    u"pos='20,0,40,20'/><testbox name='button.close' id='902' pos='40,0,60,20'/><testbox name='title' "
    u"pos='60,0,160,20'/></base><body><testbox name='dlg.mode.btn' pos='0,30,20,50'/><testbox "
    u"name='layout_lite' pos='0,60,100,200'/><testbox name='expand.lite.popup' pos='0,0,10,10' show='0'/>"
    u"</body></dlg>";

std::vector<bool> LiteVisibility(CDlgBase& dialog) {
  std::vector<bool> shown;
  for (const char16_t* name : {u"button.min", u"button.max.lite", u"button.close", u"title"})
    shown.push_back(dialog.GetBaseControl(name)->GetVisible());
  for (const char16_t* name : {u"dlg.mode.btn", u"layout_lite", u"expand.lite.popup"})
    shown.push_back(dialog.GetControl(name)->GetVisible());
  return shown;
}

TEST_F(DialogPaths, LiteLayoutDocksAndComesBackOnActivation) {
  auto dialog = MakeDialog(kLite);
  dialog->SetLiteFlag(TRUE);
  dialog->ApplyLiteLayout();
  t::PumpUntilIdle();
  // Docked at the right of the 1920 x 1040 work area, the minimum width wide.
  EXPECT_EQ(WindowRectOf(dialog->m_hWnd).left, 1920 - 200 - 4);
  EXPECT_EQ(WindowRectOf(dialog->m_hWnd).right, 1920 - 4);
  EXPECT_EQ(LiteVisibility(*dialog), (std::vector<bool>{false, false, false, false, false, false, true}));
  EXPECT_EQ(dialog->GetControl(u"expand.lite.popup")->GetPosText(), CString(u"0,%45,15,%55"));

  // Minimised by its own button, then activated: back at full width.
  dialog->OnBaseMessage(DUI_ID_BUTTON_MIN, CTRL_MSG_BUTTON_UP, 0, 0);
  t::PumpUntilIdle();
  EXPECT_TRUE(::IsIconic(dialog->m_hWnd));
  ::SendMessageW(dialog->m_hWnd, WM_NCACTIVATE, TRUE, 0);
  t::PumpUntilIdle();
  const RECT restored = WindowRectOf(dialog->m_hWnd);
  EXPECT_EQ(restored.left, 1920 - 600);
  EXPECT_EQ(restored.right - restored.left, 600);
  EXPECT_EQ(LiteVisibility(*dialog), (std::vector<bool>{true, true, true, true, true, true, false}));

  // The lite maximise: full work-area height, then back to the minimum height.
  EXPECT_FALSE(dialog->IsFullHeight());
  EXPECT_TRUE(dialog->DoMaximizeLite());
  EXPECT_EQ(WindowRectOf(dialog->m_hWnd).bottom - WindowRectOf(dialog->m_hWnd).top, 1040);
  EXPECT_TRUE(dialog->IsFullHeight());
  EXPECT_FALSE(dialog->DoMaximizeLite());
  EXPECT_EQ(WindowRectOf(dialog->m_hWnd).bottom - WindowRectOf(dialog->m_hWnd).top, 200);
}

TEST_F(DialogPaths, DeactivationTellsTheHandlersWhereTheCursorWent) {
  env_.Dui().AddDuiHandler(new CRecordingHandler("all"));
  auto dialog = MakeDialog(u"<dlg width='200' height='100'/>");
  dialog->SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  struct Row {
    POINT cursor;
    std::vector<UINT> messages;
  };
  const Row rows[] = {
      {{150, 150}, {}},                                          // inside the dialog
      {{900, 900}, {MSG_DIALOG_LBUTTON, MSG_DIALOG_DEACTIVATE}},  // outside it
  };
  for (const Row& row : rows) {
    Deliveries().clear();
    t::ResetInput(row.cursor);
    ::SendMessageW(dialog->m_hWnd, WM_NCACTIVATE, FALSE, 0);
    EXPECT_EQ(Messages(), row.messages) << row.cursor.x;
  }

  // With HIDE_LITE set a dialog with a lite mode docks when left.
  env_.Folder().MakeFolder("USER/SET");
  env_.Folder().Write("USER/SET/USER_SET.Ini", "[SYS]\r\nHIDE_LITE=1\r\n");
  auto lite = MakeDialog(kLite);
  ASSERT_TRUE(lite->IsHideLite());
  t::ResetInput(POINT{10, 1000});
  ::SendMessageW(lite->m_hWnd, WM_NCACTIVATE, FALSE, 0);
  t::PumpUntilIdle();
  EXPECT_EQ(WindowRectOf(lite->m_hWnd).left, 1920 - 200 - 4);

  // An "autoclose" dialog closes instead and tells nobody.
  auto closing = MakeDialog(u"<dlg width='200' height='100' autoclose='1'/>");
  Deliveries().clear();
  ::SendMessageW(closing->m_hWnd, WM_NCACTIVATE, FALSE, 0);
  t::PumpUntilIdle();
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(::IsWindowVisible(closing->m_hWnd));
}

// Dropped files by the "enableDragFile" setting: "" both ways, "1" only
// controls, "2" only the background.
TEST_F(DialogPaths, DroppedFilesGoToTheControlOrBecomeTheBackground) {
  t::PixelImage picture;
  picture.width = 20;
  picture.height = 20;
  picture.pixels.assign(400, 0xFFFFFFFFu);
  env_.Folder().MakeFolder("drops");
  ASSERT_TRUE(t::WritePng(picture, env_.Folder().LinuxPath() + "/drops/pic.PNG"));
  env_.Folder().Write("drops/notes.txt", "text");
  const std::u16string folder = env_.Folder().WindowsPath() + u"drops";
  const std::u16string png = folder + u"\\pic.PNG";
  const std::u16string txt = folder + u"\\notes.txt";
  const std::string resource = env_.Folder().Read("xml/resource.xml");

  struct Row {
    const char* mode;
    bool controlTakes;  // the box has "dropfile"
    std::vector<std::u16string> files;
    int toControl;      // drop messages the box sends
    bool background;
  };
  const Row rows[] = {
      {"", false, {png}, 0, true},          // declined by the control, so the background
      {"", true, {txt, png}, 2, false},     // the control takes both
      {"", false, {folder, txt}, 0, false},  // folders are skipped, text is no picture
      {"1", false, {png}, 0, false},        // only controls
      {"2", true, {png}, 0, true},          // only the background
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.mode) + (row.controlTakes ? " control" : ""));
    std::string text = resource;
    const std::string from = "name=\"enableDragFile\" value=\"\"";
    text.replace(text.find(from), from.size(), std::string("name=\"enableDragFile\" value=\"") + row.mode + "\"");
    env_.Folder().Write("xml/resource.xml", text);
    env_.Dui().Init(DuiInitRecord{});
    RegisterTestControls();
    auto* handler = new CRecordingHandler("dialog");
    auto dialog = MakeDialog(row.controlTakes
                                 ? u"<dlg width='200' height='100' crbk='000000'><body><testbox name='box' "
                                   u"pos='0,0,100,100' dropfile='1'/></body></dlg>"
                                 : u"<dlg width='200' height='100' crbk='000000'><body><testbox name='box' "
                                   u"pos='0,0,100,100'/></body></dlg>");
    env_.Dui().RegisterHandler(dialog.get(), handler, CString(), FALSE);
    Deliveries().clear();
    t::MouseMove(dialog->m_hWnd, CPoint(50, 50));
    t::PumpUntilIdle();
    ASSERT_TRUE(t::DropFiles(dialog->m_hWnd, POINT{50, 50}, row.files));
    t::PumpUntilIdle();
    int drops = 0;
    for (UINT msg : Messages()) drops += msg == MSG_DROP_FILE;
    EXPECT_EQ(drops, row.toControl);
    EXPECT_EQ(static_cast<bool>(dialog->HasBackground()), row.background);
    env_.Dui().RemoveDuiHandler(handler);
  }
}

// A panel that loads dropped layouts: "testpanel".
class CTestPanel : public CTestBox {
 public:
  using CTestBox::CTestBox;
  static LPCWSTR GetClassNameStatic() { return u"testpanel"; }
  int GetPanelContainer() override { return 1; }
  int LoadXmlFile(const CString& file, const CString& mode) override {
    loads.emplace_back(file, mode);
    return 1;
  }
  std::vector<std::pair<CString, CString>> loads;
};

TEST_F(DialogPaths, ControlDragEndsInADropOrInTheDragsDialog) {
  auto* entry = new ControlFactoryEntry;
  entry->tag = &CTestPanel::GetClassNameStatic;
  entry->create = &DuiCreateControl<CTestPanel>;
  env_.Dui().AddControlFactory(entry);
  env_.Dui().AddDuiHandler(new CRecordingHandler("all"));
  auto dialog = MakeDialog(
      u"<dlg width='400' height='200'><body><testbox name='source' pos='0,0,50,50'/>"
      u"<testpanel name='layout_full' pos='100,0,300,200'/></body></dlg>");
  HWND hwnd = dialog->m_hWnd;
  CControlBase* source = dialog->GetControl(u"source");
  auto* panel = dynamic_cast<CTestPanel*>(dialog->GetControl(u"layout_full"));
  ASSERT_TRUE(source && panel);

  auto drag = [&](POINT to) {
    dialog->SetDragStartPoint(CPoint(10, 10));
    dialog->StartDragControl(source, u"dlg_bare", u"page.xml", u"replace", u"code");
    t::MouseMove(hwnd, POINT{12, 12});  // within 3 pixels: still armed
    t::MouseMove(hwnd, to);
    t::MouseMove(hwnd, POINT{to.x + 1, to.y});
    t::PumpUntilIdle();
    ::ReleaseCapture();  // the drag ends with the capture
    t::PumpUntilIdle();
  };
  // Over the panel: one "visibleRect" notice, then the panel loads the page.
  Deliveries().clear();
  drag(POINT{150, 100});
  int notices = 0;
  for (const rttest::Delivery& d : Deliveries()) notices += d.name == "visibleRect";
  EXPECT_EQ(notices, 1);
  ASSERT_EQ(panel->loads.size(), 1u);
  EXPECT_EQ(panel->loads[0], std::make_pair(CString(u"page.xml"), CString(u"replace")));
  const int dialogs = env_.Dui().GetDuiDialogCount();

  // Over nothing that takes it: the drag's dialog opens instead.
  drag(POINT{350, 150});
  EXPECT_EQ(panel->loads.size(), 1u);
  EXPECT_EQ(env_.Dui().GetDuiDialogCount(), dialogs + 1);
  EXPECT_NE(env_.Dui().FindCreatedDialog(u"dlg_bare.xml"), nullptr);

  // A drag that never moved past 3 pixels drops nothing.
  dialog->SetDragStartPoint(CPoint(10, 10));
  dialog->StartDragControl(source, u"dlg_bare", u"page.xml", u"", u"");
  t::MouseMove(hwnd, POINT{12, 12});
  ::ReleaseCapture();
  t::PumpUntilIdle();
  EXPECT_EQ(panel->loads.size(), 1u);
}

}  // namespace
