// The application's control tags through the framework's factory list: every
// tag reaches its class (or is skipped while its class is still open), tags
// are exact, and the application's entries are asked after the built-in
// rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/app_controls.h"
#include "dui/core/control_factory.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

// The tags in the application's registration order.
const char16_t* const kTags[] = {
    u"mfcdatetime",  u"myview",        u"funcbtn",         u"functabctrl",
    u"datetimectrl", u"htmlviewctrl",  u"fhl_edit",        u"slider_pane",
    u"stack_panel",  u"search_box",    u"arrow",           u"optcombobox",
    u"cycle_panel",  u"object_spane",  u"alert_searchbox", u"stackitem_panel",
    u"pie_chart",    u"round_button",  u"tag_button",      u"wkeview",
    u"tradestrategy_buysell_history",  u"main_force_5_days_title",
    u"main_force_5_days_panel",        u"main_force_invest_prefer_win_rate",
    u"announcement", u"stkmini",       u"flashorder_quotedetail_item",
};

// Rows whose class has not been built yet; they create nothing until then.
const char16_t* const kOpenRows[] = {
    u"search_box",
    u"arrow",          u"optcombobox",  u"cycle_panel",  u"alert_searchbox",
    u"pie_chart",      u"round_button", u"tag_button",   u"tradestrategy_buysell_history",
    u"main_force_5_days_title",         u"main_force_5_days_panel",
    u"main_force_invest_prefer_win_rate", u"flashorder_quotedetail_item",
};

bool IsOpen(const char16_t* tag) {
  return std::any_of(std::begin(kOpenRows), std::end(kOpenRows), [tag](const char16_t* open) {
    return std::u16string_view(open) == std::u16string_view(tag);
  });
}

// A built-in row's creator that also answers the application's "funcbtn":
// if the application's entries came first, it would never be asked.
CControlBase* LineOrMarker(LPCWSTR tag, HWND hWnd, CDuiObject* parent) {
  if (DuiTagEquals(tag, u"funcbtn")) {
    auto* marker = new CControlBase(hWnd, parent);
    marker->SetName(u"built-in first");
    return marker;
  }
  return nullptr;
}

void PrepareRows() { PrepareBuiltInControls(); }
void PrepareRowsWithMarker() {
  PrepareBuiltInControls();
  SetDefaultControlCreator(u"line", &LineOrMarker);
}

class AppControls : public ::testing::Test {
 protected:
  std::unique_ptr<CControlBase> Create(DuiSystem& dui, CDlgBase& dialog, const char16_t* tag) {
    return std::unique_ptr<CControlBase>(dui.CreateControlByName(tag, dialog.m_hWnd, &dialog));
  }
};

TEST_F(AppControls, EveryTagReachesItsClassThroughTheRegisteredEntries) {
  ControlsEnvironment env("", false, {}, &PrepareRows);
  auto dialog = MakeBodyDialog("");
  const int builtIn = env.Dui().GetControlFactoryCount();
  RegisterAppControls();
  EXPECT_GT(env.Dui().GetControlFactoryCount(), builtIn);
  for (const char16_t* tag : kTags) {
    SCOPED_TRACE(Narrow(tag));
    std::unique_ptr<CControlBase> control = Create(env.Dui(), *dialog, tag);
    if (!control) {
      EXPECT_TRUE(IsOpen(tag)) << "no entry creates this tag";
      continue;
    }
    EXPECT_EQ(CString(control->GetClassName()), CString(tag));
    EXPECT_TRUE(control->MatchClassName(tag));
  }
  // The application's own rows whose classes exist.
  for (const char16_t* tag : {u"mfcdatetime", u"funcbtn", u"functabctrl", u"datetimectrl", u"fhl_edit"})
    EXPECT_NE(Create(env.Dui(), *dialog, tag), nullptr) << Narrow(tag);
  // Skins keep using the built-in tags.
  for (const char16_t* tag : {u"text", u"button", u"edit", u"div", u"layout"})
    EXPECT_NE(Create(env.Dui(), *dialog, tag), nullptr) << Narrow(tag);
}

TEST_F(AppControls, TheEntriesFollowTheTableInOrder) {
  ControlsEnvironment env("", false, {}, &PrepareRows);
  const int builtIn = env.Dui().GetControlFactoryCount();
  RegisterAppControls();
  std::vector<std::string> registered;
  for (int i = builtIn; const ControlFactoryEntry* entry = env.Dui().GetControlFactory(i); ++i)
    registered.push_back(Narrow(entry->tag()));
  std::vector<std::string> expected;
  for (const char16_t* tag : kTags) expected.push_back(Narrow(tag));
  EXPECT_EQ(registered, expected);
}

TEST_F(AppControls, ATagDifferingOnlyInCaseCreatesNothing) {
  ControlsEnvironment env("", false, {}, &PrepareRows);
  auto dialog = MakeBodyDialog("");
  RegisterAppControls();
  for (const char16_t* tag : {u"MFCDateTime", u"FuncBtn", u"functabCtrl", u"DateTimeCtrl", u"FHL_EDIT", u"Slider_Pane",
                              u"StkMini", u"Announcement", u"funcbtn ", u""})
    EXPECT_EQ(Create(env.Dui(), *dialog, tag), nullptr) << Narrow(tag);
}

TEST_F(AppControls, TheApplicationsEntriesFollowTheBuiltInRows) {
  ControlsEnvironment env("", false, {}, &PrepareRowsWithMarker);
  auto dialog = MakeBodyDialog("");
  RegisterAppControls();
  std::unique_ptr<CControlBase> control = Create(env.Dui(), *dialog, u"funcbtn");
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetName(), CString(u"built-in first"));
  control.reset();
  dialog.reset();
  // The row gets its own creator back for the tests that follow.
  PrepareBuiltInControls();
}

TEST(VrkKey, AddedOnce) {
  SwitchSet switches{u"http"};
  RegisterVrkKey(switches);
  RegisterVrkKey(switches);
  EXPECT_EQ(switches, (SwitchSet{u"VRK", u"http"}));
  EXPECT_TRUE(IsSwitchOn(switches, u"VRK"));
}

}  // namespace
