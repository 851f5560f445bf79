// A control of a menu or a popup that nobody up its tree handles reports its
// click to every listed handler in turn, and the first one runs a modal
// window: the popup loses the activation and closes in that window's loop,
// under the handler that is still running. The popup and its controls are
// detached there (their references read null) and freed only after the
// click, and every handler, the first after its window as well as each one
// after it, hears the id and the name the click began with. The sanitizer
// build turns a read of what was freed into a failure.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dui/advanced/dui_menu.h"
#include "dui/advanced/menu_item.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/dui_delete_later.h"
#include "tests/dui/advanced/advanced_support.h"

using namespace advtest;

namespace {

using Heard = std::pair<UINT, std::string>;

// Long enough for a loaded machine to close a popup that lost the
// activation; a popup still open then is reported, and the modal window is
// ended all the same so that the test goes on.
constexpr auto kCloseDeadline = std::chrono::seconds(30);

// The modal window the first handler runs, and the popup windows it waits
// to see closed inside its loop.
struct ModalScene {
  CDlgBase* modal = nullptr;
  std::vector<HWND> awaited;
  std::chrono::steady_clock::time_point deadline;
  bool closedInside = false;
  std::string stillOpen;  // what the deadline found
};
ModalScene g_scene;

void CALLBACK EndModalOncePopupsClosed(HWND, UINT, UINT_PTR id, DWORD) {
  CDlgBase* modal = g_scene.modal;
  if (!modal || !modal->m_hWnd || !::IsWindowVisible(modal->m_hWnd)) return;
  std::string open;
  for (HWND hwnd : g_scene.awaited)
    if (::IsWindow(hwnd)) open += " window " + std::to_string(reinterpret_cast<std::uintptr_t>(hwnd));
  if (!open.empty() && std::chrono::steady_clock::now() < g_scene.deadline) return;
  ::KillTimer(nullptr, id);
  g_scene.closedInside = open.empty();
  g_scene.stillOpen = open;
  modal->EndDialog(IDCANCEL);
}

// What the first handler found once its modal window had returned.
struct AfterTheModal {
  bool ran = false;
  bool popupReferenceNull = false;
  bool controlReferenceNull = false;
  bool popupWindowGone = false;
};

// Runs a modal window until the awaited popups closed in its loop.
void RunAModalWindow() {
  CDlgBase modal(kTemplateId, nullptr, TRUE);
  modal.SetXmlContent(u"<dlg width='120' height='80'/>");
  g_scene.modal = &modal;
  g_scene.deadline = std::chrono::steady_clock::now() + kCloseDeadline;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &EndModalOncePopupsClosed);
  modal.DoModal();
  ::KillTimer(nullptr, timer);
  g_scene.modal = nullptr;
}

// Listed after the environment's recorder: on the first `message` of the
// control it runs `act` (a modal window unless told otherwise), then looks
// at the popup and the control.
class CRunsAModal : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM, LPARAM) override {
    if (uMsg != message) return 0;
    heard.emplace_back(uID, platform::Utf16ToUtf8(strName.View()));
    if (!armed) return 0;
    armed = false;
    act();
    after.ran = true;
    after.popupReferenceNull = popup.Get() == nullptr;
    after.controlReferenceNull = control.Get() == nullptr;
    after.popupWindowGone = !::IsWindow(popupWindow);
    // The name it was handed, read after the window.
    heard.emplace_back(uID, platform::Utf16ToUtf8(strName.View()));
    return 0;
  }

  UINT message = CTRL_MSG_BUTTON_UP;
  std::function<void()> act = &RunAModalWindow;
  bool armed = true;
  DuiWeakRef<CDlgPopup> popup;
  DuiWeakRef<CControlBase> control;
  HWND popupWindow = nullptr;
  AfterTheModal after;
  std::vector<Heard> heard;
};

class CHearsClicks : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM, LPARAM) override {
    if (uMsg == message) heard.emplace_back(uID, platform::Utf16ToUtf8(strName.View()));
    return 0;
  }
  UINT message = CTRL_MSG_BUTTON_UP;
  std::vector<Heard> heard;
};

// A control whose first tick tells the handlers, as an animation that
// reports it has begun.
constexpr UINT kTickReport = 0x7001;
class CTickReporter : public CControlBase {
 public:
  CTickReporter(HWND hwnd, CDuiObject* parent) : CControlBase(hwnd, parent, 7101, CRect(10, 10, 40, 40)) {
    m_strName = u"ticker";
  }
  BOOL OnControlTimer() override {
    if (std::exchange(m_bReported, true)) return FALSE;
    SendMessage(kTickReport, 0, 0);
    return FALSE;
  }

 private:
  bool m_bReported = false;
};

class PopupModalHandler : public ::testing::Test {
 protected:
  PopupModalHandler() { env_.Folder().MakeFolder("xml"); }
  ~PopupModalHandler() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }

  // A menu opened at the dialog by nobody's control, as a window's main
  // menu is: its items reach every listed handler.
  CDuiMenu* OpenMenu(const std::string& xml) {
    env_.Folder().Write("xml/choice_menu.xml", xml);
    auto* menu = new CDuiMenu;
    menu->SetAutoClose(FALSE);
    if (!menu->LoadXmlFile(u"xml\\choice_menu.xml", dialog_->m_hWnd, 500, 300, 0) || !menu->m_hWnd) {
      delete menu;
      return nullptr;
    }
    ::ShowWindow(menu->m_hWnd, SW_SHOW);
    menu->SetAutoClose(TRUE);
    ::SetActiveWindow(menu->m_hWnd);
    t::PumpUntilIdle();
    return menu;
  }

  CDlgPopup* OpenPopup() {
    env_.Folder().Write("xml/choice_popup.xml",
                        "<popup width=\"100\" height=\"60\"><button name=\"choice\" pos=\"10,10,90,50\"/></popup>");
    auto* popup = new CDlgPopup;
    popup->LoadXmlFile(u"xml\\choice_popup.xml");
    if (!popup->Create(dialog_->m_hWnd, 500, 300, 600, 360, 0)) {
      delete popup;
      return nullptr;
    }
    ::ShowWindow(popup->m_hWnd, SW_SHOW);
    ::SetActiveWindow(popup->m_hWnd);
    t::PumpUntilIdle();
    return popup;
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_ = MakeBodyDialog("<button name=\"b\" pos=\"10,10,50,30\"/>");
};

TEST_F(PopupModalHandler, TheClosedPopupOutlivesTheClickAndEveryHandlerKeepsTheName) {
  enum Where { MenuItem, SubMenuItem, PopupButton };
  const struct {
    const char* what;
    Where where;
  } rows[] = {
      {"an item of a menu", MenuItem},
      {"an item of a sub-menu", SubMenuItem},
      {"a button of a popup", PopupButton},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<HWND> windows;  // every popup window the row opened
    CDlgPopup* holder = nullptr;
    if (row.where == PopupButton) {
      holder = OpenPopup();
      ASSERT_NE(holder, nullptr);
      windows.push_back(holder->m_hWnd);
    } else if (row.where == MenuItem) {
      holder = OpenMenu("<menu width=\"120\" item-height=\"24\"><menuitem name=\"choice\" title=\"Choice\"/></menu>");
      ASSERT_NE(holder, nullptr);
      windows.push_back(holder->m_hWnd);
    } else {
      CDuiMenu* menu = OpenMenu(
          "<menu width=\"120\" item-height=\"24\"><menuitem name=\"more\" title=\"More\">"
          "<menuitem name=\"choice\" title=\"Choice\"/></menuitem></menu>");
      ASSERT_NE(menu, nullptr);
      windows.push_back(menu->m_hWnd);
      auto* more = dynamic_cast<CMenuItem*>(menu->GetControlByName(u"more"));
      ASSERT_NE(more, nullptr);
      t::MouseMove(menu->m_hWnd, CenterOf(more));
      t::PumpUntilIdle();
      holder = more->GetSubMenu();
      ASSERT_NE(holder, nullptr);
      windows.push_back(holder->m_hWnd);
    }
    CControlBase* control = holder->GetControlByName(u"choice");
    ASSERT_NE(control, nullptr);
    const UINT id = control->GetID();

    auto* first = new CRunsAModal;
    first->popup = holder;
    first->control = control;
    first->popupWindow = holder->m_hWnd;
    auto* second = new CHearsClicks;
    env_.Dui().AddDuiHandler(first);
    env_.Dui().AddDuiHandler(second);
    g_scene = ModalScene{};
    g_scene.awaited = {holder->m_hWnd};

    ClickAt(holder->m_hWnd, CenterOf(control));

    ASSERT_TRUE(first->after.ran);
    EXPECT_TRUE(g_scene.closedInside) << "the popup did not close in the modal window's loop:" << g_scene.stillOpen;
    EXPECT_TRUE(first->after.popupReferenceNull);
    EXPECT_TRUE(first->after.controlReferenceNull);
    EXPECT_TRUE(first->after.popupWindowGone);
    const std::vector<Heard> once = {{id, "choice"}};
    EXPECT_EQ(first->heard, (std::vector<Heard>{{id, "choice"}, {id, "choice"}}));
    EXPECT_EQ(second->heard, once);
    // A choice ended every level of a cascade.
    for (HWND hwnd : windows) EXPECT_FALSE(::IsWindow(hwnd));
    env_.Dui().RemoveDuiHandler(first);
    env_.Dui().RemoveDuiHandler(second);
    t::PumpUntilIdle();
  }
}

// The same from a popup's tick: a control inside a panel of the popup
// reports its tick to every listed handler, and the first one runs a modal
// window (the popup closes in its loop) or frees the control outright. The
// tick touches neither again, and the handler after it hears the control's
// name.
TEST_F(PopupModalHandler, AControlsTickWhoseHandlerFreesItOrItsPopup) {
  const struct {
    const char* what;
    bool modal;
  } rows[] = {{"runs a modal window", true}, {"frees the control outright", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    env_.Folder().Write("xml/tick_popup.xml",
                        "<popup width=\"100\" height=\"60\"><div name=\"box\" pos=\"0,0,100,60\"/></popup>");
    auto* popup = new CDlgPopup;
    popup->LoadXmlFile(u"xml\\tick_popup.xml");
    ASSERT_TRUE(popup->Create(dialog_->m_hWnd, 500, 300, 600, 360, 0));
    ::ShowWindow(popup->m_hWnd, SW_SHOW);
    ::SetActiveWindow(popup->m_hWnd);
    t::PumpUntilIdle();
    const HWND popupWindow = popup->m_hWnd;
    auto* box = dynamic_cast<CDuiPanel*>(popup->GetControlByName(u"box"));
    ASSERT_NE(box, nullptr);
    auto* ticker = new CTickReporter(popupWindow, box);
    box->AddControl(ticker);

    auto* first = new CRunsAModal;
    first->message = kTickReport;
    first->popup = popup;
    first->control = ticker;
    first->popupWindow = popupWindow;
    if (!row.modal) first->act = [ticker] { delete ticker; };
    auto* second = new CHearsClicks;
    second->message = kTickReport;
    env_.Dui().AddDuiHandler(first);
    env_.Dui().AddDuiHandler(second);
    g_scene = ModalScene{};
    g_scene.awaited = {popupWindow};

    t::AdvanceTimeAndPump(kPopupTimerMs + t::kTimerLatenessMs);

    ASSERT_TRUE(first->after.ran);
    EXPECT_TRUE(first->after.controlReferenceNull);
    if (row.modal) {
      EXPECT_TRUE(g_scene.closedInside) << "the popup did not close in the modal window's loop:" << g_scene.stillOpen;
      EXPECT_TRUE(first->after.popupReferenceNull);
      EXPECT_TRUE(first->after.popupWindowGone);
    }
    EXPECT_EQ(first->heard, (std::vector<Heard>{{7101, "ticker"}, {7101, "ticker"}}));
    EXPECT_EQ(second->heard, (std::vector<Heard>{{7101, "ticker"}}));
    env_.Dui().RemoveDuiHandler(first);
    env_.Dui().RemoveDuiHandler(second);
    if (::IsWindow(popupWindow)) ::DestroyWindow(popupWindow);
    t::PumpUntilIdle();
  }
}

}  // namespace
