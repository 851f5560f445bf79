// The risk-disclosure agreement on the headless window system: the
// disclaimer in the note, the accept button enabled by the 500 ms timer
// once the note was scrolled to its end (real wheel input) or needs no
// scrolling, the acceptance records written in order for a fixed clock,
// leaving through the exit question, and the focus shown at every stop of
// the keyboard.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/local_environment.h"
#include "api/server_lists.h"
#include "api/update_note.h"
#include "app/license/dui_handler_license.h"
#include "dui/controls/dui_scroll.h"
#include "dui/controls/dui_text.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

// 2024-03-05 14:07:09, a Tuesday.
SYSTEMTIME FixedClock() {
  SYSTEMTIME time{};
  time.wYear = 2024;
  time.wMonth = 3;
  time.wDay = 5;
  time.wDayOfWeek = 2;
  time.wHour = 14;
  time.wMinute = 7;
  time.wSecond = 9;
  return time;
}

// A dialog whose end code the test can read.
class CProbeDialog : public CDlgBase {
 public:
  using CDlgBase::CDlgBase;
  INT_PTR Result() const { return m_nModalResult; }
};

const char* kMessageBox =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_msgbox\" width=\"320\" height=\"180\" crbk=\"F0F0F0\">"
    "<body><text name=\"msgbox.text\" pos=\"10,10,-10,60\"/>"
    "<button name=\"button.ok\" pos=\"20,120,100,150\"/><button name=\"button.cancel\" pos=\"120,120,200,150\"/>"
    "</body></dlg>";

std::string LicenseXml(const std::string& noteAttributes, bool withNote = true) {
  std::string body;
  if (withNote)
    body += "<text name=\"license.note\" pos=\"20,20,-20,-60\" img-scroll=\"scrollv.png\" crtext=\"FFFFFF\" "
            "title=\"skin text\" " + noteAttributes + "/>";
  body +=
      "<button name=\"license.ok\" pos=\"40,-50,140,-20\" disable=\"1\" title=\"同意\"/>"
      "<button name=\"license.exit\" pos=\"-140,-50,-40,-20\" title=\"離開\"/>";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_license\" width=\"420\" height=\"300\" "
         "crbk=\"202020\"><body>" + body + "</body></dlg>";
}

CString LongDisclaimer() {
  CString text;
  for (int i = 1; i <= 40; ++i) {
    CString line;
    line.Format(u"第%d條 投資有風險，請審慎評估。\n", i);
    text += line;
  }
  return text;
}

// The framework message box that is shown now, or null.
CDlgBase* ShownMessageBox() {
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  for (int i = dui ? dui->GetDuiDialogCount() - 1 : -1; i >= 0; --i) {
    CDlgBase* box = dui->GetDuiDialogAt(i);
    if (box && box->GetXmlFile().Find(u"dlg_msgbox") >= 0 && box->IsInitialized() && box->m_hWnd &&
        ::IsWindowVisible(box->m_hWnd))
      return box;
  }
  return nullptr;
}

// While it lives, a framework message box that opens is answered with
// `code` and its text kept.
class BoxAnswer {
 public:
  explicit BoxAnswer(int code) {
    Code() = code;
    Texts().clear();
    timer_ = ::SetTimer(nullptr, 0, 1, &Tick);
  }
  ~BoxAnswer() { ::KillTimer(nullptr, timer_); }
  BoxAnswer(const BoxAnswer&) = delete;
  BoxAnswer& operator=(const BoxAnswer&) = delete;
  static std::vector<CString>& Texts() {
    static std::vector<CString> texts;
    return texts;
  }

 private:
  static int& Code() {
    static int code = IDCANCEL;
    return code;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    CDlgBase* box = ShownMessageBox();
    if (!box) return;
    auto* text = dynamic_cast<CControlBaseFont*>(box->GetControl(u"msgbox.text"));
    Texts().push_back(text ? text->GetTitle() : CString());
    box->EndDialog(Code());
  }
  UINT_PTR timer_ = 0;
};

class LicenseDialog : public ::testing::Test {
 protected:
  LicenseDialog() : env_("<res type='xml' name='dlg_msgbox' file='dlg_msgbox.xml'/>") {
    WriteGrid(env_.Folder(), "scrollv.png", 4, 3, 8, 6, [](int column, int) {
      return column == 0 ? RGB(0x30, 0x30, 0x30) : RGB(0xC0, 0xC0, 0x40);
    });
    env_.Folder().Write("xml/dlg_msgbox.xml", kMessageBox);
    api::SetLocalTimeSourceForTests(&FixedClock);
    PlatformRecord().disclaimerContent = LongDisclaimer();
  }
  ~LicenseDialog() override {
    api::SetLocalTimeSourceForTests(nullptr);
    PlatformRecord().disclaimerContent.Empty();
  }

  // The dialog, listed with the runtime (so that it holds the handlers'
  // timers), with its handler attached as the start-up chain attaches it.
  void Open(const std::string& xml) {
    dialog_ = new CProbeDialog(kTemplateId, nullptr, TRUE);
    dialog_->SetXmlContent(CString(platform::Utf8ToUtf16(xml)));
    env_.Dui().AddDuiDialog(dialog_);
    handler_ = new CDuiHandlerLicense;
    handler_->SetDialog(dialog_);
    env_.Dui().RegisterHandler(dialog_, handler_, CString(), FALSE);
    ASSERT_TRUE(dialog_->Create(kTemplateId, nullptr));
    t::PumpUntilIdle();
    hwnd_ = dialog_->m_hWnd;
  }
  CControlBase* Ok() { return dialog_->GetControl(u"license.ok"); }
  // A key as the modal loop hands it over: to the dialog manager first.
  void PressKey(UINT key) {
    MSG msg{hwnd_, WM_KEYDOWN, key, 0, 0, {}};
    if (!dialog_->PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    t::PumpUntilIdle();
  }
  CDuiText* Note() { return ControlAs<CDuiText>(*dialog_, u"license.note"); }
  void Tick() { t::AdvanceTimeAndPump(500); }
  void ClickControl(const char16_t* name) {
    CControlBase* control = dialog_->GetControl(name);
    ASSERT_NE(control, nullptr);
    t::AdvanceTime(1000);
    ClickAt(hwnd_, CenterOf(control));
  }
  void WheelDown() {
    t::MouseMove(hwnd_, CenterOf(Note()));
    t::Wheel(hwnd_, CenterOf(Note()), -WHEEL_DELTA);
    t::PumpUntilIdle();
  }

  ControlsEnvironment env_;
  CProbeDialog* dialog_ = nullptr;
  CDuiHandlerLicense* handler_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST(LicenseEvidence, FormatForAFixedClock) {
  EXPECT_EQ(CDuiHandlerLicense::FormatEvidence(FixedClock()), CString(u"同意風險預告書的時間 2024-03-05-14點07分09秒"));
  SYSTEMTIME midnight{};
  midnight.wYear = 2031;
  midnight.wMonth = 12;
  midnight.wDay = 31;
  EXPECT_EQ(CDuiHandlerLicense::FormatEvidence(midnight), CString(u"同意風險預告書的時間 2031-12-31-00點00分00秒"));
}

TEST_F(LicenseDialog, ScrollingToTheEndWithTheWheelEnablesAcceptAndAcceptWritesInOrder) {
  Open(LicenseXml(""));
  ASSERT_NE(Note(), nullptr);
  EXPECT_EQ(Note()->GetTitle(), LongDisclaimer());
  CDuiScrollVertical* bar = Note()->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetScrollCurrentPos(), 0);
  ASSERT_GT(bar->GetScrollMaxRange() / std::max(bar->GetScrollPageRange(), 1), 0)
      << "the note must need scrolling";
  EXPECT_NE(handler_->GetTimerId(), 0u);

  Tick();
  EXPECT_TRUE(Ok()->GetDisable());
  // A click on the disabled button does nothing.
  ClickControl(u"license.ok");
  EXPECT_EQ(ReadUpdateNote(u"VerInfo", u"licenseCheck"), CString());
  EXPECT_EQ(dialog_->Result(), -1);

  WheelDown();
  Tick();
  EXPECT_GT(bar->GetScrollCurrentPos(), 0);
  EXPECT_TRUE(Ok()->GetDisable()) << "half-way is not the end";
  for (int i = 0; i < 200 && bar->GetScrollCurrentPos() != bar->GetScrollMaxRange(); ++i) WheelDown();
  ASSERT_EQ(bar->GetScrollCurrentPos(), bar->GetScrollMaxRange());
  Tick();
  EXPECT_FALSE(Ok()->GetDisable());

  ClickControl(u"license.ok");
  EXPECT_EQ(dialog_->Result(), IDOK);
  EXPECT_EQ(ReadUpdateNote(u"VerInfo", u"licenseCheck"), CString(u"1"));
  EXPECT_EQ(ReadUpdateNote(u"VerInfo", u"Evidence"), CString(u"同意風險預告書的時間 2024-03-05-14點07分09秒"));
  // licenseCheck is written first.
  const std::string file = env_.Folder().Read("USER/UPDATE/UpdateNote.ini");
  ASSERT_NE(file.find("licenseCheck=1"), std::string::npos);
  ASSERT_NE(file.find("Evidence="), std::string::npos);
  EXPECT_LT(file.find("licenseCheck=1"), file.find("Evidence="));
  EXPECT_TRUE(t::WriteWindowPng(hwnd_, std::string(APP_PNG_DIR) + "/license_dialog.png"));
}

TEST_F(LicenseDialog, TimerTable) {
  struct Row {
    const char* what;
    bool emptyBar;  // a bar with no length yet: no page
    int max, pos, page;
    bool enabled;
  };
  const Row rows[] = {
      {"not laid out: no page", true, 5, 5, 0, false},
      {"the text fits", false, 100, 0, 200, true},
      {"mid-way", false, 600, 300, 200, false},
      {"at the end", false, 600, 600, 200, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The note is hidden, so that no repaint measures the text again.
    Open(LicenseXml("show=\"0\""));
    CDuiScrollVertical* bar = Note()->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    if (row.emptyBar) bar->SetRect(CRect());
    bar->SetScrollMaxRange(row.max);
    bar->SetScrollCurrentPos(row.pos);
    if (row.page > 0) bar->SetScrollSize(row.page);
    ASSERT_EQ(bar->GetScrollPageRange(), row.page);
    Tick();
    EXPECT_EQ(!Ok()->GetDisable(), row.enabled);
    if (row.enabled) {
      // Never disabled again, wherever the note goes.
      bar->SetScrollSize(50);
      bar->SetScrollMaxRange(600);
      bar->SetScrollCurrentPos(100);
      Tick();
      EXPECT_FALSE(Ok()->GetDisable());
    }
    env_.Dui().RemoveAllDuiObjects();
    t::PumpUntilIdle();
  }
}

TEST_F(LicenseDialog, AShortNoteEnablesAcceptOnTheFirstTick) {
  PlatformRecord().disclaimerContent = u"投資有風險。";
  Open(LicenseXml(""));
  Tick();
  EXPECT_FALSE(Ok()->GetDisable());
}

TEST_F(LicenseDialog, EnterNeverAcceptsTheAgreement) {
  PlatformRecord().disclaimerContent = u"投資有風險。";
  Open(LicenseXml(""));
  Tick();
  ASSERT_FALSE(Ok()->GetDisable());
  PressKey(VK_RETURN);
  EXPECT_EQ(dialog_->Result(), -1);
  EXPECT_TRUE(::IsWindowVisible(hwnd_));
  EXPECT_FALSE(env_.Folder().Exists("USER/UPDATE/UpdateNote.ini"));
  // The button still accepts.
  ClickControl(u"license.ok");
  EXPECT_EQ(dialog_->Result(), IDOK);
  EXPECT_EQ(ReadUpdateNote(u"VerInfo", u"licenseCheck"), CString(u"1"));
}

// On the project's skin the keyboard alone passes the agreement: Tab to the
// note, whose reading keys scroll it; "同意" is no stop while disabled (Tab
// goes on to "不同意", whose Space asks); End reads the note to its end,
// then Tab reaches "同意" and Enter accepts.
TEST_F(LicenseDialog, TheKeyboardAloneReadsAndAcceptsTheProjectSkin) {
  std::ifstream in(std::string(APP_SKIN_STAGE) + "/tq/xml/dlg_license.xml", std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(xml.empty());
  Open(xml);
  auto focusName = [&] {
    CControlBase* focus = dialog_->GetFocusControl();
    return focus ? focus->GetName() : CString(u"-");
  };
  auto press = [](UINT key, bool shift = false) {
    if (shift) t::KeyDown(VK_SHIFT);
    t::KeyPress(key);
    if (shift) t::KeyUp(VK_SHIFT);
    t::PumpUntilIdleAsMessageLoop();
  };
  CDuiScrollVertical* bar = Note()->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_GT(bar->GetScrollMaxRange() / std::max(bar->GetScrollPageRange(), 1), 0) << "the note must need scrolling";

  press(VK_TAB);
  EXPECT_EQ(focusName(), CString(u"license.note"));
  press(VK_NEXT);
  const int paged = bar->GetScrollCurrentPos();
  EXPECT_GT(paged, 0);
  press(VK_DOWN);
  EXPECT_GT(bar->GetScrollCurrentPos(), paged);
  press(VK_HOME);
  EXPECT_EQ(bar->GetScrollCurrentPos(), 0);
  Tick();
  ASSERT_TRUE(Ok()->GetDisable());
  press(VK_TAB);
  EXPECT_EQ(focusName(), CString(u"license.exit"));
  {
    BoxAnswer answer(IDCANCEL);
    press(VK_SPACE);
    EXPECT_EQ(BoxAnswer::Texts(), std::vector<CString>({u"確認是否要離開程式"}));
  }
  EXPECT_EQ(dialog_->Result(), -1);

  press(VK_TAB, true);
  EXPECT_EQ(focusName(), CString(u"license.note"));
  press(VK_END);
  EXPECT_EQ(bar->GetScrollCurrentPos(), bar->GetScrollMaxRange());
  Tick();
  ASSERT_FALSE(Ok()->GetDisable());
  press(VK_TAB);
  EXPECT_EQ(focusName(), CString(u"license.ok"));
  press(VK_RETURN);
  EXPECT_EQ(dialog_->Result(), IDOK);
  EXPECT_EQ(ReadUpdateNote(u"VerInfo", u"licenseCheck"), CString(u"1"));
}

// Every stop the keyboard reaches on the project's skin shows that it has
// the focus, where Return or Space acts, and only while it has it: the
// note, "不同意", and "同意" once the note was read to its end.
TEST_F(LicenseDialog, EveryStopTheKeyboardReachesShowsTheFocusOnTheProjectSkin) {
  std::ifstream in(std::string(APP_SKIN_STAGE) + "/tq/xml/dlg_license.xml", std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(xml.empty());
  Open(xml);
  auto press = [](UINT key, bool shift = false) {
    if (shift) t::KeyDown(VK_SHIFT);
    t::KeyPress(key);
    if (shift) t::KeyUp(VK_SHIFT);
    t::PumpUntilIdleAsMessageLoop();
  };
  // What the window shows of a control.
  auto look = [&](const char16_t* name) {
    const CRect rc = dialog_->GetControl(name)->GetRect();
    const t::PixelImage image = Capture(hwnd_);
    std::vector<COLORREF> pixels;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) pixels.push_back(image.ColorAt(x, y));
    return pixels;
  };
  auto focusName = [&] {
    CControlBase* focus = dialog_->GetFocusControl();
    return focus ? focus->GetName() : CString(u"-");
  };
  // The pointer rests on the dialog's ground, over no control.
  t::MouseMove(hwnd_, CPoint(5, 5));
  t::PumpUntilIdle();
  const auto noteAtRest = look(u"license.note");
  const auto exitAtRest = look(u"license.exit");

  press(VK_TAB);
  ASSERT_EQ(focusName(), CString(u"license.note"));
  EXPECT_TRUE(look(u"license.note") != noteAtRest) << "license.note shows no focus";
  EXPECT_TRUE(look(u"license.exit") == exitAtRest) << "license.exit looks otherwise than at rest";
  press(VK_TAB);
  ASSERT_EQ(focusName(), CString(u"license.exit"));
  EXPECT_TRUE(look(u"license.note") == noteAtRest) << "license.note looks otherwise than at rest";
  EXPECT_TRUE(look(u"license.exit") != exitAtRest) << "license.exit shows no focus";

  press(VK_TAB, true);
  press(VK_END);
  Tick();
  ASSERT_FALSE(Ok()->GetDisable());
  const auto okAtRest = look(u"license.ok");
  press(VK_TAB);
  ASSERT_EQ(focusName(), CString(u"license.ok"));
  EXPECT_TRUE(look(u"license.ok") != okAtRest) << "license.ok shows no focus";
  press(VK_TAB);
  ASSERT_EQ(focusName(), CString(u"license.exit"));
  EXPECT_TRUE(look(u"license.ok") == okAtRest) << "license.ok looks otherwise than at rest";
  EXPECT_TRUE(look(u"license.exit") != exitAtRest) << "license.exit shows no focus";
}

TEST_F(LicenseDialog, EmptyDisclaimerKeepsTheSkinText) {
  PlatformRecord().disclaimerContent.Empty();
  Open(LicenseXml(""));
  EXPECT_EQ(Note()->GetTitle(), CString(u"skin text"));
}

TEST_F(LicenseDialog, ExitAsksAndOnlyAYesEndsWithSeven) {
  Open(LicenseXml(""));
  {
    BoxAnswer answer(IDCANCEL);
    ClickControl(u"license.exit");
    ASSERT_EQ(BoxAnswer::Texts(), std::vector<CString>({u"確認是否要離開程式"}));
  }
  EXPECT_EQ(dialog_->Result(), -1);
  EXPECT_TRUE(::IsWindowVisible(hwnd_));
  {
    BoxAnswer answer(IDOK);
    ClickControl(u"license.exit");
    ASSERT_EQ(BoxAnswer::Texts().size(), 1u);
  }
  EXPECT_EQ(dialog_->Result(), IDNO);
  // Leaving writes nothing.
  EXPECT_FALSE(env_.Folder().Exists("USER/UPDATE/UpdateNote.ini"));
}

// On the project's own agreement skin Escape takes the way of "不同意": the
// question first, and only OK leaves.
TEST_F(LicenseDialog, EscapeOnTheProjectSkinAsksAsTheExitButtonDoes) {
  std::ifstream in(std::string(APP_SKIN_STAGE) + "/tq/xml/dlg_license.xml", std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(xml.empty());
  Open(xml);
  {
    BoxAnswer answer(IDCANCEL);
    PressKey(VK_ESCAPE);
    ASSERT_EQ(BoxAnswer::Texts(), std::vector<CString>({u"確認是否要離開程式"}));
  }
  EXPECT_EQ(dialog_->Result(), -1);
  EXPECT_TRUE(::IsWindowVisible(hwnd_));
  {
    BoxAnswer answer(IDOK);
    PressKey(VK_ESCAPE);
    ASSERT_EQ(BoxAnswer::Texts().size(), 1u);
  }
  EXPECT_EQ(dialog_->Result(), IDNO);
  EXPECT_FALSE(env_.Folder().Exists("USER/UPDATE/UpdateNote.ini"));
}

// The desktop's close and Alt+F4 on the project's agreement skin ask as
// "不同意" does; only OK leaves.
TEST_F(LicenseDialog, ACloseRequestOnTheProjectSkinAsksAsTheExitButtonDoes) {
  std::ifstream in(std::string(APP_SKIN_STAGE) + "/tq/xml/dlg_license.xml", std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(xml.empty());
  Open(xml);
  {
    BoxAnswer answer(IDCANCEL);
    ::SendMessageW(hwnd_, WM_CLOSE, 0, 0);
    t::PumpUntilIdle();
    ASSERT_EQ(BoxAnswer::Texts(), std::vector<CString>({u"確認是否要離開程式"}));
  }
  EXPECT_EQ(dialog_->Result(), -1);
  EXPECT_TRUE(::IsWindowVisible(hwnd_));
  {
    BoxAnswer answer(IDOK);
    ::SetFocus(hwnd_);
    t::KeyDown(VK_MENU);
    t::KeyPress(VK_F4);
    t::KeyUp(VK_MENU);
    t::PumpUntilIdle();
    ASSERT_EQ(BoxAnswer::Texts().size(), 1u);
  }
  EXPECT_EQ(dialog_->Result(), IDNO);
  EXPECT_FALSE(env_.Folder().Exists("USER/UPDATE/UpdateNote.ini"));
}

// The user of the agreement while its leave question is open, played on a
// thread timer inside the question's loop: a real click on "同意" beside the
// box, then "取消" on the box.
struct QuestionUser {
  HWND agreement = nullptr;
  CPoint accept;
  int step = 0;
  bool agreementEnabled = true;  // while the question was open
};
QuestionUser* g_questionUser = nullptr;

void CALLBACK PlayQuestionUser(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_questionUser) return;
  QuestionUser& user = *g_questionUser;
  CDlgBase* box = ShownMessageBox();
  if (!box) return;
  if (user.step == 0) {
    user.agreementEnabled = ::IsWindowEnabled(user.agreement) != FALSE;
    t::AdvanceTime(1000);
    t::MouseMove(user.agreement, user.accept);
    t::Click(user.agreement, user.accept);
    user.step = 1;
  } else if (user.step == 1) {
    box->EndDialog(IDCANCEL);
    user.step = 2;
  }
}

// The question holds the agreement: "同意" clicked while it is open neither
// accepts nor records anything, and "取消" leaves the agreement as it was.
TEST_F(LicenseDialog, AcceptIsIgnoredWhileTheLeaveQuestionIsOpen) {
  PlatformRecord().disclaimerContent = u"投資有風險。";
  Open(LicenseXml(""));
  Tick();
  ASSERT_FALSE(Ok()->GetDisable());
  QuestionUser user;
  user.agreement = hwnd_;
  user.accept = CenterOf(Ok());
  g_questionUser = &user;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 1, &PlayQuestionUser);
  ClickControl(u"license.exit");
  ::KillTimer(nullptr, timer);
  g_questionUser = nullptr;

  EXPECT_EQ(user.step, 2);
  EXPECT_FALSE(user.agreementEnabled);
  EXPECT_EQ(dialog_->Result(), -1);
  EXPECT_TRUE(::IsWindowVisible(hwnd_));
  EXPECT_TRUE(::IsWindowEnabled(hwnd_));
  EXPECT_FALSE(env_.Folder().Exists("USER/UPDATE/UpdateNote.ini"));
  // With the question answered, the button accepts.
  ClickControl(u"license.ok");
  EXPECT_EQ(dialog_->Result(), IDOK);
}

TEST_F(LicenseDialog, ASkinWithoutTheNamedControlsIsLeftAsItIs) {
  Open(LicenseXml("", false));
  Tick();
  Tick();
  EXPECT_TRUE(Ok()->GetDisable());
  // Without any of its controls the handler only keeps its timer.
  env_.Dui().RemoveAllDuiObjects();
  Open("<?xml version=\"1.0\" encoding=\"utf-8\"?><dlg name=\"dlg_license\" width=\"200\" height=\"100\"/>");
  Tick();
  handler_->OnDuiMessage(1, u"license.ok", CTRL_MSG_BUTTON_DOWN, 0, 0);
  EXPECT_EQ(dialog_->Result(), -1);
}

}  // namespace
