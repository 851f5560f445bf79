// Handlers delete the control whose message they hear, in the middle of
// its event: the control must not touch itself afterwards (the sanitizer
// build reads freed memory otherwise), and no message follows from a
// control that is gone.
#include "dui/controls/dui_text.h"
#include "dui/controls/function_button.h"
#include "dui/core/dui_weak_ref.h"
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

}  // namespace
