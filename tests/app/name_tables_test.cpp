/*
 * Pins down the tables that turn numbers into command and trigger names, the one code that counts
 * as a cache fallback, and the moment at which the application message is registered. The names
 * are compared entry by entry, because their position is the number that callers pass.
 */
#include "app/name_tables.h"

#include <gtest/gtest.h>

#include "api/request_conventions.h"
#include "dui/core/single_instance.h"
#include "platform/base/utf.h"
#include "platform/user/user.h"

namespace {

// Asked while the test program's static objects are made, before main.
const UINT g_messageAtStaticInit = GetDuiApplicationMessage();

TEST(NameTablesTest, CommandNamesInOrderWithEmptyZero) {
  const char16_t* expected[] = {u"",           u"Edit_Favorite", u"Add_Favorite", u"Del_Favorite",
                                u"Font_Bigger", u"Font_Smaller", u"Report_Field", u"Chart_Field",
                                u"Warrant_Field", u"Close_Feature"};
  // Equal sizes are required before the loop, so an entry added to the table fails here instead of
  // going unchecked.
  ASSERT_EQ(std::size(expected), names::kCommandNames.size());
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i)
    EXPECT_EQ(names::CommandName(i), CString(expected[i])) << i;
}

TEST(NameTablesTest, TriggerSourcesInOrderWithEmptyZero) {
  const char16_t* expected[] = {u"", u"fromRMenu", u"fromButton", u"fromStockLink", u"fromSplitTab",
                                u"fromDragDrop"};
  ASSERT_EQ(std::size(expected), names::kTriggerSources.size());
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i)
    EXPECT_EQ(names::TriggerSourceName(i), CString(expected[i])) << i;
  // Ties the constant to its entry, the last in the table at index 5.
  EXPECT_EQ(names::TriggerSourceName(names::kTriggerDragDrop), CString(u"fromDragDrop"));
}

TEST(NameTablesTest, NumbersOutsideTheTablesNameNothing) {
  // The tables hold 10 and 6 entries, so 10 and 6 are the first numbers past their ends.
  for (int index : {-1, 10, 1000}) EXPECT_TRUE(names::CommandName(index).IsEmpty()) << index;
  for (int index : {-1, 6, 1000}) EXPECT_TRUE(names::TriggerSourceName(index).IsEmpty()) << index;
}

TEST(NameTablesTest, FallbackCodeListHoldsExactly80001) {
  struct Case {
    const char16_t* code;
    bool fallback;
  };
  // The near misses rule out a match by prefix, by part of the text or after trimming.
  const Case cases[] = {{u"80001", true}, {u"80009", false}, {u"00000", false}, {u"8000", false},
                        {u"800011", false}, {u" 80001", false}, {u"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsCacheFallbackCode(CString(c.code)), c.fallback) << platform::Utf16ToUtf8(c.code);
}

TEST(NameTablesTest, ApplicationMessageIsRegisteredBeforeMain) {
  // Registered messages lie from 0xC000 upwards and a failed registration gives 0, so this also
  // shows that it worked during static initialisation.
  EXPECT_GE(g_messageAtStaticInit, 0xC000u);
  EXPECT_EQ(g_messageAtStaticInit, GetDuiApplicationMessage());
  // Windows returns the same number for the same string, so registering it again reveals the name
  // behind the message.
  EXPECT_EQ(g_messageAtStaticInit, RegisterWindowMessageW(u"##DUIFRAME_APPLICATION##"));
}

}  // namespace
