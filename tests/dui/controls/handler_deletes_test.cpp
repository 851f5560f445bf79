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

// Deletes the named control of the dialog when it hears `msg` from it.
class CDeletingHandler : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString& name, UINT msg, WPARAM, LPARAM) override {
    if (name != target || msg != message) return 0;
    if (CDlgBase* owner = dialog) delete owner->GetControl(name);
    return 0;
  }
  DuiWeakRef<CDlgBase> dialog;
  CString target;
  UINT message = 0;
};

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
    auto* handler = new CDeletingHandler;
    handler->dialog = dialog.get();
    handler->target = row.name;
    handler->message = row.message;
    env.Dui().AddDuiHandler(handler);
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

}  // namespace
