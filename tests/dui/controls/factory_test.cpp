// Creation by tag of the basic controls through the built-in table, their
// class names, and the factory route itself.
#include <memory>

#include "dui/controls/date_edit.h"
#include "dui/controls/dui_button.h"
#include "dui/controls/dui_scroll.h"
#include "dui/controls/dui_text.h"
#include "dui/controls/function_button.h"
#include "dui/controls/function_tab_ctrl.h"
#include "dui/controls/text_button.h"
#include "dui/core/control_factory.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

// Creates one control per row and checks its own name, its direct base and the names it answers
// to, then tries near-miss tags that must create nothing. Controls live in loop-local pointers, so
// each is destroyed before env, which is declared first and goes last.
TEST(BasicControlFactory, EveryTagCreatesItsClass) {
  ControlsEnvironment env;
  // These four classes need an entry added at run time: the built-in table holds no creator for
  // their tags, and their rows below would stop at the null check.
  env.Dui().AddControlFactory(
      new ControlFactoryEntry{&CFunctionButton::GetClassNameStatic, &CFunctionButton::CheckAndNew, nullptr});
  env.Dui().AddControlFactory(
      new ControlFactoryEntry{&CFunctionTabCtrl::GetClassNameStatic, &CFunctionTabCtrl::CheckAndNew, nullptr});
  env.Dui().AddControlFactory(
      new ControlFactoryEntry{&CMFCDateTime::GetClassNameStatic, &CMFCDateTime::CheckAndNew, nullptr});
  env.Dui().AddControlFactory(
      new ControlFactoryEntry{&CFocusHighLightEdit::GetClassNameStatic, &CFocusHighLightEdit::CheckAndNew, nullptr});
  // "base" is the direct parent's class name. "matches" samples the chain from the class up to its
  // root, so imgbtn answers to button, controlfont and control as well. "misses" holds siblings
  // and derived classes: button must not answer to imgbtn, although imgbtn answers to button.
  const struct {
    const char16_t* tag;
    const char16_t* base;
    std::vector<const char16_t*> matches;
    std::vector<const char16_t*> misses;
  } rows[] = {
      {u"button", u"controlfont", {u"button", u"controlfont", u"control"}, {u"imgbtn", u"textbtn"}},
      {u"imgbtn", u"button", {u"imgbtn", u"button", u"controlfont", u"control"}, {u"textbtn"}},
      {u"textbtn", u"controlfont", {u"textbtn", u"controlfont", u"control"}, {u"button"}},
      {u"txtbkbtn", u"textbtn", {u"txtbkbtn", u"textbtn", u"controlfont"}, {u"tagbtn", u"button"}},
      {u"tagbtn", u"textbtn", {u"tagbtn", u"textbtn", u"control"}, {u"txtbkbtn"}},
      {u"funcbtn", u"textbtn", {u"funcbtn", u"textbtn", u"controlfont", u"control"}, {u"button"}},
      {u"scrollv", u"scroll", {u"scrollv", u"scroll", u"controlfont", u"control"}, {u"scrollh"}},
      {u"scrollh", u"scroll", {u"scrollh", u"scroll", u"controlfont", u"control"}, {u"scrollv"}},
      {u"text", u"controlfont", {u"text", u"controlfont", u"control"}, {u"button"}},
      {u"edit", u"controlfont", {u"edit", u"controlfont", u"control"}, {u"text", u"fhl_edit"}},
      {u"fhl_edit", u"edit", {u"fhl_edit", u"edit", u"controlfont", u"control"}, {u"mfcdatetime"}},
      {u"tabctrl", u"controlfont", {u"tabctrl", u"controlfont", u"control"}, {u"functabctrl", u"div"}},
      {u"functabctrl", u"tabctrl", {u"functabctrl", u"tabctrl", u"controlfont", u"control"}, {u"edit"}},
      {u"mfcdatetime", u"edit", {u"mfcdatetime", u"edit", u"controlfont", u"control"}, {u"fhl_edit"}},
  };
  for (const auto& row : rows) {
    std::unique_ptr<CControlBase> control(env.Dui().CreateControlByName(row.tag, nullptr, nullptr));
    // Fatal, because the checks below dereference the control.
    ASSERT_NE(control, nullptr) << Narrow(row.tag);
    // Wrapping both sides in CString compares the text, not the addresses of two literals.
    EXPECT_EQ(CString(control->GetClassName()), CString(row.tag));
    EXPECT_EQ(CString(control->GetBaseClassName()), CString(row.base)) << Narrow(row.tag);
    for (const char16_t* name : row.matches) EXPECT_TRUE(control->MatchClassName(name)) << Narrow(row.tag);
    for (const char16_t* name : row.misses) EXPECT_FALSE(control->MatchClassName(name)) << Narrow(row.tag);
  }
  // Tags are exact; "scroll" is a class name, not a tag.
  for (const char16_t* tag : {u"Button", u"TEXT", u"scroll", u"imgbtn ", u"controlfont", u"Edit",
                              u"MfcDateTime", u"FHL_EDIT", u"TabCtrl", u"funcTabCtrl"}) {
    // Near misses differ by case, by a trailing space as in "imgbtn ", or name an intermediate
    // class such as controlfont.
    std::unique_ptr<CControlBase> control(env.Dui().CreateControlByName(tag, nullptr, nullptr));
    EXPECT_EQ(control, nullptr) << Narrow(tag);
  }
}

TEST(BasicControlFactory, RowsAreFilledInPlace) {
  RegisterBasicControls();
  int count = 0;
  const DuiDefaultControl* table = GetDefaultControlTable(count);
  // Copies of the tags in table order, taken before the refused calls and the second registration,
  // so that a moved or renamed row shows up.
  std::vector<CString> before;
  for (int i = 0; i < count; ++i) before.push_back(table[i].tagGetter());
  // Each refused call must leave the table as it was: funcbtn is creatable only through an added
  // entry, "Button" differs from "button" by case, and null names no row.
  EXPECT_FALSE(SetDefaultControlCreator(u"funcbtn", &CFunctionButton::CheckAndNew));
  EXPECT_FALSE(SetDefaultControlCreator(u"Button", &DuiCreateControl<CDuiButton>));
  EXPECT_FALSE(SetDefaultControlCreator(nullptr, &DuiCreateControl<CDuiButton>));
  // Registering again changes nothing.
  RegisterBasicControls();
  int after = 0;
  table = GetDefaultControlTable(after);
  // Fatal, because the loop indexes "before" by row, and a longer table would read past its end.
  ASSERT_EQ(after, count);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(CString(table[i].tagGetter()), before[static_cast<size_t>(i)]);
    const CString tag = table[i].tagGetter();
    const bool ours = tag == u"button" || tag == u"imgbtn" || tag == u"tagbtn" || tag == u"txtbkbtn" ||
                      tag == u"textbtn" || tag == u"scrollv" || tag == u"scrollh" || tag == u"text" ||
                      tag == u"edit" || tag == u"tabctrl" || tag == u"star" || tag == u"div" || tag == u"nativewnd";
    // Comparing the two booleans checks both directions: a listed tag must have a creator, and a
    // row with another tag must still have none.
    EXPECT_EQ(table[i].create != nullptr, ours) << Narrow(tag);
  }
}

}  // namespace
