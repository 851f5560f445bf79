// Handlers delete the control whose message they hear, in the middle of
// its event: the control must not touch itself afterwards (the sanitizer
// build reads freed memory otherwise), and no message follows from a
// control that is gone.
#include "dui/controls/dui_edit.h"
#include "dui/controls/dui_text.h"
#include "dui/controls/function_button.h"
#include "dui/controls/native_edit.h"
#include "dui/core/dui_weak_ref.h"
#include "dui/core/native_wnd.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

TEST(HandlerDeletes, TheControlItHearsFrom) {
  // (A key click or a thumb drag that deletes its control is left out: the
  // control base's key and mouse-move dispatch read the control after its
  // handler returns.)
  enum Gesture { Press, Click, WheelUp };
  const struct {
    const char16_t* name;
    UINT message;
    Gesture gesture;
  } rows[] = {
      {u"button", CTRL_MSG_BUTTON_DOWN, Press}, {u"button", CTRL_MSG_BUTTON_UP, Click},
      {u"text", CTRL_MSG_BUTTON_DOWN, Press},
      {u"text", CTRL_MSG_BUTTON_UP, Click},     {u"func", CTRL_MSG_BUTTON_DOWN, Press},
      {u"label", CTRL_MSG_SCROLL_LIMIT, WheelUp},
  };
  for (const auto& row : rows) {
    ControlsEnvironment env;
    env.Dui().AddControlFactory(
        new ControlFactoryEntry{&CFunctionButton::GetClassNameStatic, &CFunctionButton::CheckAndNew, nullptr});
    WriteGrid(env.Folder(), "scrollv.png", 4, 3, 8, 6, [](int, int) { return RGB(0xC0, 0xC0, 0x40); });
    auto dialog = MakeBodyDialog(
        "<button name=\"button\" pos=\"10,10,110,40\" title=\"B\"/>"
        "<textbtn name=\"text\" pos=\"10,50,110,80\" title=\"T\"/>"
        "<funcbtn name=\"func\" pos=\"10,90,110,120\" title=\"F\" xml=\"win:win_quotes\"/>"
        "<text name=\"label\" pos=\"240,10,390,60\" img-scroll=\"scrollv.png\"/>");
    env.Dui().AddDuiHandler(new CDeletingHandler(dialog.get(), row.name, row.message));
    if (auto* label = ControlAs<CDuiText>(*dialog, u"label")) label->SetTitle(u"1\n2\n3\n4\n5\n6\n7\n8");
    t::PumpUntilIdle();

    HWND hwnd = dialog->m_hWnd;
    CControlBase* control = dialog->GetControl(row.name);
    ASSERT_NE(control, nullptr);
    CPoint at = CenterOf(control);
    t::MouseMove(hwnd, at);
    t::PumpUntilIdle();
    Messages().clear();
    switch (row.gesture) {
      case Press:
      case Click:
        t::MouseDown(hwnd, at);
        t::PumpUntilIdle();
        if (row.gesture == Click) t::MouseUp(hwnd, at);
        break;
      case WheelUp:
        t::Wheel(hwnd, at, WHEEL_DELTA);
        break;
    }
    t::PumpUntilIdle();
    t::MouseUp(hwnd, CPoint(300, 280));
    t::PumpUntilIdle();
    EXPECT_EQ(dialog->GetControl(row.name), nullptr) << Narrow(row.name) << " " << row.message;
    // Nothing was heard from it after the message that deleted it.
    const std::vector<UINT> heard = MessagesOf(row.name);
    ASSERT_FALSE(heard.empty()) << Narrow(row.name);
    EXPECT_EQ(heard.back(), row.message) << Narrow(row.name);
    dialog.reset();
  }
}

// The container goes instead: a press or release handler deletes the panel
// (or the panel around that panel) that holds the control it hears from,
// plainly, through the panel's parent, or by DeleteLater. The panels' own
// input code runs on after the handler returns and must not touch what went.
class CContainerDeleter : public CDuiHandler {
 public:
  enum How { Plain, ByParent, Later };
  CContainerDeleter(CDlgBase* dialog, const CString& container, UINT message, How how)
      : dialog_(dialog), container_(container), message_(message), how_(how) {}
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (name != u"inner.button" || msg != message_) return 0;
    CDlgBase* owner = dialog_;
    CControlBase* victim = owner ? owner->GetControl(container_) : nullptr;
    if (!victim) return 0;
    switch (how_) {
      case Plain: delete victim; break;
      case ByParent:
        if (auto* parent = dynamic_cast<CControlBase*>(victim->GetParent())) parent->RemoveControl(victim);
        else delete victim;
        break;
      case Later: victim->DeleteLater(); break;
    }
    return 0;
  }

 private:
  DuiWeakRef<CDlgBase> dialog_;
  CString container_;
  UINT message_;
  How how_;
};

TEST(HandlerDeletes, ThePanelAroundTheControlItHearsFrom) {
  const struct {
    const char16_t* container;
    UINT message;
    CContainerDeleter::How how;
  } rows[] = {
      {u"inner", CTRL_MSG_BUTTON_DOWN, CContainerDeleter::Plain},
      {u"inner", CTRL_MSG_BUTTON_UP, CContainerDeleter::Plain},
      {u"outer", CTRL_MSG_BUTTON_DOWN, CContainerDeleter::Plain},
      {u"outer", CTRL_MSG_BUTTON_UP, CContainerDeleter::Plain},
      {u"inner", CTRL_MSG_BUTTON_DOWN, CContainerDeleter::ByParent},
      {u"outer", CTRL_MSG_BUTTON_UP, CContainerDeleter::ByParent},
      {u"inner", CTRL_MSG_BUTTON_UP, CContainerDeleter::Later},
      {u"outer", CTRL_MSG_BUTTON_DOWN, CContainerDeleter::Later},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.container) + " " + std::to_string(row.message) + " " + std::to_string(row.how));
    ControlsEnvironment env;
    // The inner panel scrolls, so that the panels refresh their scrolling
    // after every input.
    auto dialog = MakeBodyDialog(
        "<div name=\"outer\" pos=\"10,10,310,210\">"
        "<div name=\"inner\" pos=\"10,10,210,150\" scroll=\"1\" virtual-height=\"400\">"
        "<button name=\"inner.button\" pos=\"10,10,110,40\" title=\"B\"/></div></div>"
        "<button name=\"other\" pos=\"10,230,110,260\" title=\"O\"/>");
    env.Dui().AddDuiHandler(new CContainerDeleter(dialog.get(), row.container, row.message, row.how));
    t::PumpUntilIdle();

    CControlBase* button = dialog->GetControl(u"inner.button");
    ASSERT_NE(button, nullptr);
    ClickAt(dialog->m_hWnd, CenterOf(button));
    EXPECT_EQ(dialog->GetControl(row.container), nullptr);
    EXPECT_EQ(dialog->GetControl(u"inner.button"), nullptr);
    const std::vector<UINT> heard = MessagesOf(u"inner.button");
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), row.message);
    // Another control still answers a click.
    Messages().clear();
    ClickAt(dialog->m_hWnd, CenterOf(dialog->GetControl(u"other")));
    EXPECT_EQ(MessagesOf(u"other"), (std::vector<UINT>{CTRL_MSG_BUTTON_DOWN, CTRL_MSG_BUTTON_UP}));
    dialog.reset();
  }
}

// A handler removes a panel whose native window shows (an edit, from its
// own text change; a hosted window, from a button), then opens a modal
// dialog: the message turn, and with it the panel's wait to be freed, lasts
// until that dialog closes. While it is open, the window is already
// hidden, without the focus, and a click at its place does not reach it.
struct ModalScene {
  HWND main = nullptr;
  HWND native = nullptr;
  CPoint nativePoint;
  CDlgBase* modal = nullptr;
  WNDPROC nativeProc = nullptr;
  int nativePresses = 0;
  bool ran = false;
  bool nativeVisible = true;
  bool nativeFocused = true;
  bool nativeAlive = false;
};
ModalScene g_scene;

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN) ++g_scene.nativePresses;
  return ::CallWindowProcW(g_scene.nativeProc, hwnd, msg, wParam, lParam);
}

void CALLBACK InsideTheModal(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_scene.modal || !::IsWindowVisible(g_scene.modal->m_hWnd)) return;
  ::KillTimer(nullptr, id);
  g_scene.ran = true;
  // Away from the main dialog, so that the click lands on it.
  ::SetWindowPos(g_scene.modal->m_hWnd, nullptr, 1700, 950, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  g_scene.nativeAlive = ::IsWindow(g_scene.native);
  g_scene.nativeVisible = ::IsWindowVisible(g_scene.native);
  g_scene.nativeFocused = ::GetFocus() == g_scene.native;
  ClickAt(g_scene.main, g_scene.nativePoint);
  g_scene.modal->EndDialog(IDOK);
}

class CPanelRemover : public CDuiHandler {
 public:
  CPanelRemover(CDlgBase* dialog, const CString& from, UINT message)
      : dialog_(dialog), from_(from), message_(message) {}
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    CDlgBase* dialog = dialog_;
    if (name != from_ || msg != message_ || !dialog || !armed) return 0;
    armed = false;
    dialog->GetControl(u"panel")->DeleteLater();
    CDlgBase modal(kTemplateId, nullptr, TRUE);
    modal.SetXmlContent(u"<dlg width='120' height='80'/>");
    g_scene.modal = &modal;
    ::SetTimer(nullptr, 0, 1, &InsideTheModal);
    modal.DoModal();
    g_scene.modal = nullptr;
    return 0;
  }

 private:
  DuiWeakRef<CDlgBase> dialog_;
  CString from_;
  UINT message_;

 public:
  bool armed = false;  // once: set when the test is ready
};

TEST(HandlerDeletes, APanelWithANativeWindowAndThenOpensAModalDialog) {
  enum Trigger { TypeInTheEdit, ClickTheButton };
  const struct {
    const char* what;
    const char* inside;
    Trigger trigger;
  } rows[] = {
      {"an edit", "<edit name=\"field\" pos=\"10,10,210,40\" duimsg=\"edittextchange\"/>", TypeInTheEdit},
      {"a hosted window", "<nativewnd name=\"host\" pos=\"10,10,210,40\"/>", ClickTheButton},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ControlsEnvironment env;
    auto dialog = MakeBodyDialog("<div name=\"panel\" pos=\"10,10,310,110\">" + std::string(row.inside) +
                                 "</div><button name=\"remove\" pos=\"10,230,110,260\" title=\"R\"/>");
    const bool typing = row.trigger == TypeInTheEdit;
    auto* remover = typing ? new CPanelRemover(dialog.get(), u"field", CTRL_MSG_EDIT_TEXT_CHANGE)
                           : new CPanelRemover(dialog.get(), u"remove", CTRL_MSG_BUTTON_UP);
    env.Dui().AddDuiHandler(remover);
    t::PumpUntilIdle();
    g_scene = ModalScene{};
    g_scene.main = dialog->m_hWnd;
    if (typing) {
      auto* edit = ControlAs<CDuiEdit>(*dialog, u"field");
      ASSERT_NE(edit, nullptr);
      // A click shows the edit's native window and gives it the focus.
      const CRect rc = edit->GetRect();
      ClickAt(dialog->m_hWnd, CPoint(rc.left + 3, rc.top + 3));
      ASSERT_NE(edit->GetNativeEdit(), nullptr);
      g_scene.native = edit->GetNativeEdit()->m_hWnd;
      g_scene.nativePoint = CenterOf(edit);
      ASSERT_EQ(::GetFocus(), g_scene.native);
    } else {
      auto* host = dynamic_cast<CDuiNativeWnd*>(dialog->GetControl(u"host"));
      ASSERT_NE(host, nullptr);
      static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &::DefWindowProcW;
        wc.lpszClassName = u"HostedByAPanel";
        return ::RegisterClassW(&wc) != 0;
      }();
      ASSERT_TRUE(registered);
      auto* window = new CWnd;
      ASSERT_TRUE(window->CreateEx(0, u"HostedByAPanel", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), dialog.get(), 0));
      ASSERT_TRUE(host->AttachWindow(window));
      host->SetControlWndVisible(TRUE);
      g_scene.native = window->m_hWnd;
      g_scene.nativePoint = CenterOf(host);
    }
    ASSERT_TRUE(::IsWindowVisible(g_scene.native));
    g_scene.nativeProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(g_scene.native, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
    // The window hears a press at its place.
    ClickAt(dialog->m_hWnd, g_scene.nativePoint);
    ASSERT_EQ(g_scene.nativePresses, 1);
    g_scene.nativePresses = 0;

    remover->armed = true;
    if (typing) {
      t::TypeText(u"7");
      t::PumpUntilIdle();
    } else {
      ClickAt(dialog->m_hWnd, CenterOf(dialog->GetControl(u"remove")));
    }
    ASSERT_TRUE(g_scene.ran);
    EXPECT_TRUE(g_scene.nativeAlive);  // not freed before the turn ends
    EXPECT_FALSE(g_scene.nativeVisible);
    EXPECT_FALSE(g_scene.nativeFocused);
    EXPECT_EQ(g_scene.nativePresses, 0);
    // Freed once the turn is over.
    t::PumpUntilIdle();
    EXPECT_EQ(dialog->GetControl(u"panel"), nullptr);
    EXPECT_FALSE(::IsWindow(g_scene.native));
    dialog.reset();
  }
}

}  // namespace
