// RegisterAdvancedControls fills this library's rows of the built-in
// control table, in place: the order of asking stays, other rows keep
// their creators, and every tag creates its class.
#include <algorithm>
#include <memory>

#include "dui/core/control_factory.h"
#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

std::vector<CString> TableTags(std::vector<bool>* filled = nullptr) {
  int count = 0;
  const DuiDefaultControl* table = GetDefaultControlTable(count);
  std::vector<CString> tags;
  for (int i = 0; i < count; ++i) {
    tags.emplace_back(table[i].tagGetter());
    if (filled) filled->push_back(table[i].create != nullptr);
  }
  return tags;
}

TEST(AdvancedControlFactory, RowsAreFilledInPlaceAndEveryTagCreatesItsClass) {
  const std::vector<CString> before = TableTags();
  const std::vector<const char16_t*> ours = {u"area", u"imgstr", u"rect", u"animateimg", u"selectbox",
                                             u"img", u"progress", u"slider", u"circle", u"line"};
  AdvancedEnvironment env;  // registers this library, then the basic controls
  std::vector<bool> filled;
  EXPECT_EQ(TableTags(&filled), before);
  for (size_t i = 0; i < before.size(); ++i) {
    const bool mine = std::find_if(ours.begin(), ours.end(), [&](const char16_t* tag) { return before[i] == tag; }) !=
                      ours.end();
    if (mine) {
      EXPECT_TRUE(filled[i]) << Narrow(before[i]);
    }
  }
  for (const char16_t* tag : ours) {
    std::unique_ptr<CControlBase> control(env.Dui().CreateControlByName(tag, nullptr, nullptr));
    ASSERT_NE(control, nullptr) << Narrow(tag);
    EXPECT_EQ(CString(control->GetClassName()), CString(tag));
    EXPECT_TRUE(control->MatchClassName(tag));
    EXPECT_TRUE(control->MatchClassName(u"control"));
  }
  // The star stays the core's, the button the basic controls'.
  for (const char16_t* tag : {u"star", u"button"}) {
    std::unique_ptr<CControlBase> control(env.Dui().CreateControlByName(tag, nullptr, nullptr));
    ASSERT_NE(control, nullptr) << Narrow(tag);
    EXPECT_EQ(CString(control->GetClassName()), CString(tag));
  }
}

}  // namespace
