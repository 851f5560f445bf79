// Creation of controls by XML tag: the built-in table and its order, exact
// tag matching, the first creator that answers wins, entries registered once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dui/core/control_factory.h"
#include "dui/core/dui_system.h"
#include "dui/core/star_shape.h"
#include "platform/base/utf.h"
#include "tests/dui/core/support/skin_support.h"

namespace {

// A control type of its own, so that a dynamic_cast on a created object shows which registered
// creator made it.
class CTagBox : public CControlBase {
 public:
  CTagBox(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}
  static LPCWSTR GetClassNameStatic() { return u"tagbox"; }
  LPCWSTR GetClassName() override { return u"tagbox"; }
};

// Claims the tag "star", which the built-in table holds too. The answer to that tag is told apart
// by type: CDuiStar means the built-in entry won, CStarImpostor would mean this one did.
class CStarImpostor : public CControlBase {
 public:
  CStarImpostor(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}
  static LPCWSTR GetClassNameStatic() { return u"star"; }
};

// A creator that knows its tag but cannot make the control.
CControlBase* FailingTagBox(LPCWSTR tag, HWND, CDuiObject*) {
  (void)tag;
  return nullptr;
}

std::string Narrow(LPCWSTR text) { return text ? platform::Utf16ToUtf8(std::u16string_view(text)) : "(null)"; }

class ControlFactory : public ::testing::Test {
 protected:
  // Declared before dui_, so the folder exists when the runtime starts and is still there when the
  // runtime is torn down, members being destroyed in reverse order.
  duitest::ProgramFolder folder_;
  duitest::ScopedDui dui_{u""};
};

TEST_F(ControlFactory, BuiltInTableInItsOrder) {
  const std::vector<std::string> expected = {
      "div",      "layout",   "nativewnd", "button",   "imgbtn",     "tagbtn",  "txtbkbtn", "chkbtn",
      "radiobtn", "hidebtn",  "linkbtn",   "textbtn",  "listctrl",   "gridctrl", "treectrl", "area",
      "imgstr",   "rect",     "animateimg", "scrollv", "scrollh",    "selectbox", "img",     "progress",
      "slider",   "tabctrl",  "text",      "menuitem", "edit",       "richedit", "combobox", "activex",
      "webbrowser", "flash",  "mediaplayer", "circle", "line",       "star"};
  int count = 0;
  const DuiDefaultControl* table = GetDefaultControlTable(count);
  // Must stop the test on a mismatch: the loop below indexes expected up to count and would read
  // past its end if the table were longer. Here that is 38 tags, "div" at index 0 and "star" at
  // 37.
  ASSERT_EQ(count, static_cast<int>(expected.size()));
  for (int i = 0; i < count; ++i) EXPECT_EQ(Narrow(table[i].tagGetter()), expected[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(dui_->GetControlFactoryCount(), count);
}

TEST_F(ControlFactory, TagsMatchExactly) {
  struct Row {
    LPCWSTR tag;
    bool creates;
  };
  // Around the one tag that matches, the rows vary case, a missing last letter, an extra one and a
  // leading space, so neither prefix nor case-insensitive comparison would pass.
  const Row rows[] = {{u"star", true},  {u"Star", false}, {u"STAR", false}, {u"sta", false},
                      {u"stars", false}, {u" star", false}, {u"", false},     {nullptr, false},
                      {u"Div", false},  {u"nosuchcontrol", false}};
  for (const Row& row : rows) {
    // The control has no parent to own it, so the unique_ptr frees it.
    std::unique_ptr<CControlBase> control(dui_->CreateControlByName(row.tag, nullptr, nullptr));
    EXPECT_EQ(control != nullptr, row.creates) << Narrow(row.tag);
    if (control) {
      EXPECT_NE(dynamic_cast<CDuiStar*>(control.get()), nullptr);
    }
  }
}

TEST_F(ControlFactory, FirstAnsweringCreatorWinsAndEntriesAreAddedOnce) {
  // This entry and the next share a tag getter but are separate objects. They get separate indexes
  // below, so an entry counts as already registered by its pointer, not by its tag.
  ControlFactoryEntry* failing = new ControlFactoryEntry{&CTagBox::GetClassNameStatic, &FailingTagBox, nullptr};
  ControlFactoryEntry* working =
      new ControlFactoryEntry{&CTagBox::GetClassNameStatic, &DuiCreateControl<CTagBox>, nullptr};
  ControlFactoryEntry* impostor =
      new ControlFactoryEntry{&CStarImpostor::GetClassNameStatic, &DuiCreateControl<CStarImpostor>, nullptr};
  // With 38 built-ins the new entries land at 38, 39 and 40, and the count ends at 41.
  const int builtIn = dui_->GetControlFactoryCount();

  EXPECT_EQ(dui_->AddControlFactory(failing), builtIn);
  EXPECT_EQ(dui_->AddControlFactory(working), builtIn + 1);
  EXPECT_EQ(dui_->AddControlFactory(failing), builtIn);  // the same entry again: its first index
  EXPECT_EQ(dui_->AddControlFactory(impostor), builtIn + 2);
  EXPECT_EQ(dui_->GetControlFactoryCount(), builtIn + 3);
  EXPECT_EQ(dui_->AddControlFactory(nullptr), -1);

  // A creator that returns null for its own tag lets the next one answer.
  std::unique_ptr<CControlBase> box(dui_->CreateControlByName(u"tagbox", nullptr, nullptr));
  EXPECT_NE(dynamic_cast<CTagBox*>(box.get()), nullptr);
  // A custom entry never replaces a built-in tag.
  std::unique_ptr<CControlBase> star(dui_->CreateControlByName(u"star", nullptr, nullptr));
  // The search runs in index order, so the built-in "star" at 37 answers before the impostor at 40
  // is asked.
  EXPECT_NE(dynamic_cast<CDuiStar*>(star.get()), nullptr);
}

TEST_F(ControlFactory, InitAppendsTheBuiltInsAgainWithoutChangingAnswers) {
  ControlFactoryEntry* custom =
      new ControlFactoryEntry{&CTagBox::GetClassNameStatic, &DuiCreateControl<CTagBox>, nullptr};
  const int builtIn = dui_->GetControlFactoryCount();
  dui_->AddControlFactory(custom);
  dui_->Init(DuiInitRecord{});
  // With 38 built-ins: 38 from the start, the custom entry at index 38, then 38 more from Init, 77
  // in all. Init keeps what was registered before it.
  EXPECT_EQ(dui_->GetControlFactoryCount(), 2 * builtIn + 1);
  std::unique_ptr<CControlBase> box(dui_->CreateControlByName(u"tagbox", nullptr, nullptr));
  EXPECT_NE(dynamic_cast<CTagBox*>(box.get()), nullptr);
  std::unique_ptr<CControlBase> star(dui_->CreateControlByName(u"star", nullptr, nullptr));
  EXPECT_NE(dynamic_cast<CDuiStar*>(star.get()), nullptr);
}

// Entries with a release function hear of it when the runtime goes.
int g_released = 0;
// Counts in a global because a plain function has no object to keep the number in; the test resets
// it before use.
void CountRelease(ControlFactoryEntry*) { ++g_released; }

TEST(ControlFactoryRelease, ReleaseFunctionsRunAtShutdown) {
  duitest::ProgramFolder folder;
  g_released = 0;
  {
    // The inner scope ends the runtime before the count is read, while the folder outlives it.
    duitest::ScopedDui dui(u"");
    dui->AddControlFactory(new ControlFactoryEntry{&CTagBox::GetClassNameStatic, nullptr, &CountRelease});
    // An entry without a creator is skipped.
    EXPECT_EQ(dui->CreateControlByName(u"tagbox", nullptr, nullptr), nullptr);
  }
  EXPECT_EQ(g_released, 1);
}

}  // namespace
