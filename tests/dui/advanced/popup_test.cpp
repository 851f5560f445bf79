// The popup window base on the headless back end: real popup windows owned
// by a real dialog, input injected, pixels read back from the composed
// screen.
#include <gtest/gtest.h>

#include "dui/advanced/dlg_popup.h"
#include "dui/core/dui_dpi.h"
#include "platform/testing/screen.h"
#include "tests/dui/advanced/advanced_support.h"

using namespace advtest;

namespace {

// Records what a popup sends its parent window.
struct CloseLog {
  // Static because the window procedure that fills it has no fixture to reach. It outlives each
  // test, so the fixture clears it at the start.
  static std::vector<std::pair<UINT, WPARAM>>& Seen() {
    static std::vector<std::pair<UINT, WPARAM>> seen;
    return seen;
  }
};

// A control that records the wheel as the popup offers it.
class CWheelProbe : public CControlBase {
 public:
  CWheelProbe(HWND hwnd, CDuiObject* parent) : CControlBase(hwnd, parent) {}
  // The popup passes the direction in the flags argument (1 for down) and the number of whole
  // notches as the delta. Returning TRUE reports the wheel as handled.
  BOOL OnScroll(BOOL, UINT flags, CPoint, int delta) override {
    down = static_cast<int>(flags);
    count = delta;
    return TRUE;
  }
  BOOL OnTimer() override {
    ++ticks;
    return FALSE;
  }
  // Starts at -1, a value no wheel case expects, so a probe that was never called fails the
  // comparison.
  int down = -1;
  int count = -1;
  int ticks = 0;
};

class CTestPopup : public CDlgPopup {
 public:
  // Puts a control straight into the popup's list without a document, and hands the same pointer
  // back so that the caller can cast it to its real type.
  CControlBase* Adopt(CControlBase* control) {
    m_vecControl.push_back(control);
    return control;
  }
  // Counts the popups that exist. A test that destroys a window and pumps can then check for 0,
  // which shows that the object went with its window.
  static int& Alive() {
    static int alive = 0;
    return alive;
  }
  CTestPopup() { ++Alive(); }
  ~CTestPopup() override { --Alive(); }
};

class Popups : public ::testing::Test {
 protected:
  // The shared log and counter are reset before anything can write to them. The window procedure
  // is replaced last, once the dialog has its window.
  Popups() {
    CloseLog::Seen().clear();
    CTestPopup::Alive() = 0;
    dialog_ = MakeRootDialog("", "", 400, 300);
    // The dialog's answer to the close messages is recorded by subclassing
    // nothing: a message hook on the dialog's window procedure.
    previous_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(dialog_->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Record)));
    // Record is a static callback and cannot read previous_, so the old procedure is also kept
    // where it can reach it.
    Previous() = previous_;
  }
  // The dialog gets its own procedure back before it is destroyed, so its last messages do not
  // pass through Record. The DPI is reset at the end, because the size test changes it for the
  // whole process.
  ~Popups() override {
    ::SetWindowLongPtrW(dialog_->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    dialog_.reset();
    t::PumpUntilIdle();
    dui::ResetDpiForTests();
  }
  static WNDPROC& Previous() {
    static WNDPROC previous = nullptr;
    return previous;
  }
  // Only notes the close message; every message, that one included, still goes on to the dialog's
  // own procedure.
  static LRESULT CALLBACK Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kCloseMessage) CloseLog::Seen().push_back({msg, wParam});
    return ::CallWindowProcW(Previous(), hwnd, msg, wParam, lParam);
  }

  // A popup of `xml` ("popup" document text) created at the screen
  // rectangle and shown.
  CTestPopup* Open(const std::string& xml, const CRect& screen) {
    // The document is loaded before Create because its size and background mode decide the
    // window's size. Once created, the popup is freed along with its window: tests call
    // DestroyWindow and pump, and never delete it.
    env_.Folder().Write("xml/test_popup.xml", xml);
    auto* popup = new CTestPopup;
    popup->LoadXmlFile(u"xml\\test_popup.xml");
    EXPECT_TRUE(popup->Create(dialog_->m_hWnd, screen.left, screen.top, screen.right, screen.bottom, kCloseMessage));
    ::ShowWindow(popup->m_hWnd, SW_SHOW);
    t::PumpUntilIdle();
    return popup;
  }

  static constexpr UINT kCloseMessage = WM_USER + 20;
  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  WNDPROC previous_ = nullptr;
};

// The document's size counts only if both width and height are nonzero, otherwise the 200 by 80
// rectangle does. Either one is then scaled: at 144 dpi the factor is 1.5, so 120 by 60 becomes
// 180 by 90, and the rectangle becomes 300 by 120.
TEST_F(Popups, SizeComesFromTheDocumentOrTheRectangleAndScalesWithTheDpi) {
  struct Case {
    const char* attributes;
    int dpi;
    int width, height;
  };
  const Case cases[] = {
      {"width=\"0\" height=\"0\"", 96, 200, 80},   // the rectangle decides
      {"width=\"120\" height=\"0\"", 96, 200, 80},  // one of them 0: both from the rectangle
      {"width=\"120\" height=\"60\"", 96, 120, 60},
      {"width=\"120\" height=\"60\"", 144, 180, 90},
      {"", 144, 300, 120},  // sizes from the rectangle scale too
  };
  for (const Case& c : cases) {
    // The DPI has to be set and taken over before the popup is opened, since its size is worked
    // out as it is created.
    dui::SetDisplayDpiForTests(c.dpi, c.dpi);
    DuiInitDpiValues(0, 0);
    CTestPopup* popup = Open(std::string("<popup ") + c.attributes + "/>", CRect(500, 400, 700, 480));
    const RECT rc = WindowRectOf(popup->m_hWnd);
    EXPECT_EQ(rc.right - rc.left, c.width) << c.attributes << " " << c.dpi;
    EXPECT_EQ(rc.bottom - rc.top, c.height) << c.attributes << " " << c.dpi;
    // Only the size scales; the left edge stays at the screen position that was asked for.
    EXPECT_EQ(rc.left, 500);
    ::DestroyWindow(popup->m_hWnd);
    // The popup object is freed while pumping, not inside DestroyWindow, so the count of 0 after
    // the loop depends on this.
    t::PumpUntilIdle();
  }
  EXPECT_EQ(CTestPopup::Alive(), 0);
}

// The 50 by 30 picture wins over both the document's 200 by 200 and the rectangle's 100 by 100.
TEST_F(Popups, ImageModeTakesThePictureSize) {
  env_.Folder().MakeFolder("skins");
  WritePicture(env_.Folder(), "skins/back.png", 50, 30, [](int, int) { return RGB(0x10, 0x80, 0x10); });
  CTestPopup* popup =
      Open("<popup width=\"200\" height=\"200\" bkmode=\"image\" bkimg=\"skins\\back.png\"/>", CRect(500, 400, 600, 500));
  const RECT rc = WindowRectOf(popup->m_hWnd);
  EXPECT_EQ(rc.right - rc.left, 50);
  EXPECT_EQ(rc.bottom - rc.top, 30);
  t::PixelImage screen;
  ASSERT_TRUE(t::ComposeScreenArea(rc, screen));
  EXPECT_EQ(screen.ColorAt(25, 15), RGB(0x10, 0x80, 0x10));
  ::DestroyWindow(popup->m_hWnd);
}

// The first and last pixels of the 80 by 40 window show the frame, or white without one, and the
// middle shows the body. The 100 by 100 rectangle has no say, because the document gives both
// sizes.
TEST_F(Popups, WithoutPictureAWhiteBodyInABlueFrameOrPlainWhite) {
  struct Case {
    const char* attributes;
    COLORREF edge;
  };
  const Case cases[] = {{"", RGB(0x00, 0x93, 0xD1)}, {"noframe=\"1\"", RGB(0xFF, 0xFF, 0xFF)},
                        // Alpha flag off: a plain copy, the same look.
                        {"bkalpha=\"0\"", RGB(0x00, 0x93, 0xD1)}};
  for (const Case& c : cases) {
    CTestPopup* popup = Open(std::string("<popup width=\"80\" height=\"40\" ") + c.attributes + "/>",
                             CRect(600, 500, 700, 600));
    t::PixelImage screen;
    ASSERT_TRUE(t::ComposeScreenArea(WindowRectOf(popup->m_hWnd), screen));
    EXPECT_EQ(screen.width, 80);
    EXPECT_EQ(screen.ColorAt(0, 0), c.edge) << c.attributes;
    EXPECT_EQ(screen.ColorAt(79, 39), c.edge) << c.attributes;
    EXPECT_EQ(screen.ColorAt(40, 20), RGB(0xFF, 0xFF, 0xFF)) << c.attributes;
    ::DestroyWindow(popup->m_hWnd);
    t::PumpUntilIdle();
  }
}

TEST_F(Popups, PerPixelAlphaWithAPictureAndTheFlag) {
  // Half the picture is transparent: with the alpha flag the desktop shows
  // through there, without it the window is opaque (black where clear).
  t::PixelImage picture;
  // 40 by 20 is 800 pixels, all clear at first. The loop then makes columns 0 to 19 opaque red, so
  // (5, 5) is in the red half and (30, 5) in the clear one.
  picture.width = 40;
  picture.height = 20;
  picture.pixels.assign(800, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) picture.pixels[static_cast<size_t>(y) * 40 + x] = 0xFFFF0000;
  ASSERT_TRUE(t::WritePng(picture, env_.Folder().LinuxPath() + "/half.png"));
  for (int alpha : {1, 0}) {
    CTestPopup* popup = Open("<popup bkmode=\"image\" bkimg=\"half.png\" bkalpha=\"" + std::to_string(alpha) + "\"/>",
                             CRect(700, 600, 800, 700));
    t::PixelImage screen;
    ASSERT_TRUE(t::ComposeScreenArea(WindowRectOf(popup->m_hWnd), screen));
    EXPECT_EQ(screen.ColorAt(5, 5), RGB(0xFF, 0, 0));
    // The desktop's own colour is not fixed here, so the test only requires that something other
    // than black shows through.
    if (alpha) EXPECT_NE(screen.ColorAt(30, 5), RGB(0, 0, 0));
    else EXPECT_EQ(screen.ColorAt(30, 5), RGB(0, 0, 0));
    ::DestroyWindow(popup->m_hWnd);
    t::PumpUntilIdle();
  }
}

// Three ways to lose a popup's turn: its close button, another window becoming active, and the
// same with autoclose off, where the popup has to stay and send nothing.
TEST_F(Popups, CloseButtonAndDeactivationEachSendOneCloseMessage) {
  // The close button.
  CTestPopup* popup = Open("<popup width=\"100\" height=\"60\"><button name=\"button.close\" pos=\"10,10,50,40\"/></popup>",
                           CRect(500, 400, 600, 460));
  HWND hwnd = popup->m_hWnd;
  ClickAt(hwnd, CPoint(30, 25));
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));
  // The handle must no longer lead to the popup, or a later lookup would return a freed object.
  EXPECT_EQ(CDlgPopup::FromHandle(hwnd), nullptr);
  EXPECT_EQ(CTestPopup::Alive(), 0);
  ASSERT_EQ(CloseLog::Seen().size(), 1u);
  // The close button is reported with 1 in wParam.
  EXPECT_EQ(CloseLog::Seen()[0].second, 1u);

  // Deactivation with autoclose on; then autoclose off keeps it.
  CloseLog::Seen().clear();
  // The popup is made active first, because it can only lose an activation it has.
  popup = Open("<popup width=\"100\" height=\"60\"/>", CRect(500, 400, 600, 460));
  hwnd = popup->m_hWnd;
  ::SetActiveWindow(hwnd);
  t::PumpUntilIdle();
  ::SetActiveWindow(dialog_->m_hWnd);
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(CloseLog::Seen().size(), 1u);

  CloseLog::Seen().clear();
  popup = Open("<popup width=\"100\" height=\"60\" autoclose=\"0\"><button name=\"b\" pos=\"0,0,100,60\"/></popup>",
               CRect(500, 400, 600, 460));
  hwnd = popup->m_hWnd;
  ::SetActiveWindow(hwnd);
  t::MouseMove(hwnd, CPoint(50, 30));
  t::PumpUntilIdle();
  t::MouseDown(hwnd, CPoint(50, 30));
  t::PumpUntilIdle();
  // Makes sure that there is a hot control to lose. Deactivation then clears it even though the
  // window stays open.
  ASSERT_NE(popup->GetHotControl(), nullptr);
  ::SetActiveWindow(dialog_->m_hWnd);
  t::PumpUntilIdle();
  EXPECT_TRUE(::IsWindow(hwnd));
  EXPECT_EQ(popup->GetHotControl(), nullptr);
  EXPECT_TRUE(CloseLog::Seen().empty());
  // Releases the button pressed above, so that the injected mouse is not left held down.
  t::MouseUp(hwnd, CPoint(50, 30));
  ::DestroyWindow(hwnd);
  t::PumpUntilIdle();
  EXPECT_EQ(CTestPopup::Alive(), 0);
}

// Escape closes the active popup as a click elsewhere does (one close
// message), also one that stays open on deactivation; a control of the
// popup that takes Escape keeps it open.
TEST_F(Popups, EscapeClosesThePopupUnlessAControlTakesIt) {
  // Autoclose governs deactivation only, so Escape still closes the second popup. In the third
  // case the button has Escape as its shortcut and uses up the key.
  struct Case {
    const char* what;
    std::string xml;
    bool closes;
  } cases[] = {
      {"plain", "<popup width=\"100\" height=\"60\"/>", true},
      {"autoclose off", "<popup width=\"100\" height=\"60\" autoclose=\"0\"/>", true},
      {"a control takes Escape",
       "<popup width=\"100\" height=\"60\"><button name=\"b\" pos=\"0,0,100,60\" shortcut=\"ESC\"/></popup>",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseLog::Seen().clear();
    CTestPopup* popup = Open(c.xml, CRect(500, 400, 600, 460));
    const HWND hwnd = popup->m_hWnd;
    ::SetActiveWindow(hwnd);
    t::PumpUntilIdle();
    // The key is injected without naming a window, so the popup has to be active by now to receive
    // it.
    t::KeyPress(VK_ESCAPE);
    t::PumpUntilIdle();
    EXPECT_EQ(::IsWindow(hwnd) == FALSE, c.closes);
    EXPECT_EQ(CloseLog::Seen().size(), c.closes ? 1u : 0u);
    // The popup that stayed open is destroyed here; for the others the handle is already dead.
    if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    t::PumpUntilIdle();
    EXPECT_EQ(CTestPopup::Alive(), 0);
  }
}

// The point (50, 30) lies in all three buttons. The last one, "c", does not respond to the mouse
// and is passed over, and of the other two the later, "b", wins over "a".
TEST_F(Popups, HoverGoesToTheLaterResponsiveControl) {
  CTestPopup* popup = Open(
      "<popup width=\"100\" height=\"60\">"
      "<button name=\"a\" pos=\"0,0,100,60\"/><button name=\"b\" pos=\"20,10,80,50\"/>"
      "<button name=\"c\" pos=\"40,20,60,40\" response=\"0\"/></popup>",
      CRect(500, 400, 600, 460));
  HWND hwnd = popup->m_hWnd;
  t::MouseMove(hwnd, CPoint(50, 30));
  t::PumpUntilIdle();
  ASSERT_NE(popup->GetHotControl(), nullptr);
  EXPECT_EQ(popup->GetHotControl()->GetName(), CString(u"b"));
  // A hidden hot control is forgotten on the next move.
  popup->GetControlByName(u"b")->SetVisible(FALSE);
  // Moves by one pixel to cause a new mouse message, since the hot control is worked out again on
  // a move and not when visibility changes.
  t::MouseMove(hwnd, CPoint(51, 30));
  t::PumpUntilIdle();
  EXPECT_EQ(popup->GetHotControl()->GetName(), CString(u"a"));
  ::DestroyWindow(hwnd);
}

// The count is the size of the delta divided by 120 without the remainder: -240 gives 2 down and
// 60 gives 0. A half notch still carries its direction, so -60 is down with a count of 0.
TEST_F(Popups, WheelDirectionIsTheSignOfTheDelta) {
  struct Case {
    int delta;
    int down;
    int count;
  };
  const Case cases[] = {{120, 0, 1}, {-240, 1, 2}, {60, 0, 0}, {-60, 1, 0}};
  CTestPopup* popup = Open("<popup width=\"100\" height=\"60\"/>", CRect(500, 400, 600, 460));
  auto* probe = static_cast<CWheelProbe*>(popup->Adopt(new CWheelProbe(popup->m_hWnd, popup)));
  for (const Case& c : cases) {
    t::Wheel(popup->m_hWnd, CPoint(50, 30), c.delta);
    t::PumpUntilIdle();
    EXPECT_EQ(probe->down, c.down) << c.delta;
    EXPECT_EQ(probe->count, c.count) << c.delta;
  }
  ::DestroyWindow(popup->m_hWnd);
}

TEST_F(Popups, TimerReachesControlsOnlyWhileTheWindowExists) {
  // Before its window the popup has no timer.
  auto* unmade = new CTestPopup;
  // No window means no registered timer. An unmade popup has no window to free it, so the test
  // deletes it itself.
  EXPECT_TRUE(unmade->GetDuiTimers().empty());
  delete unmade;

  CTestPopup* popup = Open("<popup width=\"100\" height=\"60\"/>", CRect(500, 400, 600, 460));
  auto* probe = static_cast<CWheelProbe*>(popup->Adopt(new CWheelProbe(popup->m_hWnd, popup)));
  EXPECT_EQ(popup->GetDuiTimers().size(), 1u);
  // Each pass moves the clock by one period plus the allowed lateness, so three passes give at
  // least three ticks; more are accepted.
  for (int i = 0; i < 3; ++i) t::AdvanceTimeAndPump(kPopupTimerMs + t::kTimerLatenessMs);
  EXPECT_GE(probe->ticks, 3);
  // The weak reference can be asked about the popup after it is gone, which the raw pointer
  // cannot.
  const DuiWeakRef<CDlgPopup> weak(popup);
  ::DestroyWindow(popup->m_hWnd);
  t::AdvanceTimeAndPump(100);
  EXPECT_FALSE(weak);
}

// None of these popups gets a window, so each is deleted by hand, and the final count shows that
// failed loads and refused attributes leave no popup behind.
TEST_F(Popups, BadInputLeavesAnEmptyPopup) {
  auto* missing = new CTestPopup;
  EXPECT_EQ(missing->LoadXmlFile(u"xml\\nothing.xml"), 1);
  EXPECT_TRUE(missing->GetControls().empty());
  delete missing;

  env_.Folder().Write("xml/odd.xml", "<popup width=\"50\" height=\"20\"><nosuchtag/><button name=\"b\"/></popup>");
  auto* odd = new CTestPopup;
  odd->LoadXmlFile(u"xml\\odd.xml");
  // The unknown tag is skipped without giving up on the document, so the button after it is still
  // created.
  EXPECT_EQ(odd->GetControls().size(), 1u);
  // A picture that is missing, an empty name, an unknown skin entry and an unknown background mode
  // are each refused with E_FAIL.
  EXPECT_EQ(odd->SetAttribute(u"bkimg", u"missing.png", TRUE), E_FAIL);
  EXPECT_EQ(odd->SetAttribute(u"bkimg", u"", TRUE), E_FAIL);
  EXPECT_EQ(odd->SetAttribute(u"bkimg", u"skin:nothing", TRUE), E_FAIL);
  EXPECT_EQ(odd->SetAttribute(u"bkmode", u"tiled", TRUE), E_FAIL);
  delete odd;
  EXPECT_EQ(CTestPopup::Alive(), 0);
}

}  // namespace
