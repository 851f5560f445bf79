// The attribute chain, position text at 96 and 144 dpi, boolean rules, hot
// keys, corner words, automatic ids and hostile input.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "dui/core/control_base.h"
#include "dui/core/dui_dpi.h"
#include "dui/core/dui_xml.h"

namespace {

// A control class of its own, as every control adds attributes.
class CTestControl : public CControlBase {
 public:
  using CControlBase::CControlBase;
  // The base is asked first and any result other than E_FAIL is final, so a 0 from the base ends
  // the chain just as a 1 does. Only a name the base rejects reaches the comparison below.
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override {
    const HRESULT base = CControlBase::SetAttribute(name, value, loading);
    if (base != E_FAIL) return base;
    if (name == u"colour" || name == u"show") {  // "show" is the base's: never reached
      own_ = value;
      return 1;
    }
    return E_FAIL;
  }
  CString own_;
};

class Dpi : public ::testing::Test {
 protected:
  // The dpi is shared by the whole process, so it is reset here to keep one test's 144 out of the
  // numbers of the next.
  void TearDown() override { dui::ResetDpiForTests(); }
  void UseDpi(int dpi) {
    // The reset must come first: for 96 nothing is set afterwards, so it alone brings the value
    // back after a 144 case.
    dui::ResetDpiForTests();
    if (dpi != 96) DuiInitDpiValues(dpi, dpi);
  }
};

using PositionText = Dpi;

// In a span of 0 to 100 a plain number counts from the start, "-" from the end, "|" from the
// centre, and "%" takes a share. At 144 dpi "10" becomes 10 * 144 / 96 = 15 and "-10" becomes 100
// - 15 = 85, but centre offsets are not scaled: "|10" is 50 + 10 = 60. "%150" stops at the end of
// the span, the minus in "%-50" has no effect, 12.7 is cut to 12, and a prefix without digits
// counts as zero.
TEST_F(PositionText, ItemsWithinASpan) {
  const struct {
    const char16_t* item;
    int dpi;
    int expected;
  } cases[] = {
      {u"-0", 96, 100},  {u"|-5", 96, 45},  {u"%50", 96, 50},   {u"%150", 96, 100}, {u"12.7", 96, 12},
      {u"10", 96, 10},   {u"10", 144, 15},  {u"-10", 144, 85},  {u"|10", 144, 60},  {u"%-50", 96, 50},
      {u" 7", 96, 7},    {u"abc", 96, 0},   {u"-", 96, 100},    {u"|", 96, 50},
  };
  for (const auto& c : cases) {
    UseDpi(c.dpi);
    DuiPositionItem item;
    ParsePositionItem(c.item, item);
    EXPECT_EQ(PositionItemToPixel(item, 0, 100), c.expected)
        << CString(c.item).GetLength() << " chars at " << c.dpi;
  }
}

// The return value is the number of items filled, capped at the size of the array. The fourth item
// is 4, so the surplus 5 and 6 are dropped rather than merged into the last slot.
TEST_F(PositionText, ListsStopAtFourItems) {
  DuiPositionItem items[4];
  EXPECT_EQ(ParsePositionList(CString(u"1,2,3,4,5,6"), items), 4);
  EXPECT_EQ(items[3].number, 4);
  EXPECT_EQ(ParsePositionList(CString(u"5"), items), 1);
  EXPECT_EQ(ParsePositionList(CString(u"1,2"), items), 2);
}

TEST_F(PositionText, HostileTextsStayBounded) {
  const char16_t* hostile[] = {u"%1e308", u"99999999999999999999999", u"-99999999999999999999",
                               u"|99999999999999999999", u"%nan", u",,,,,,,", u"%%%%", u"\u00ff\u4e00,-,|,%"};
  for (const char16_t* text : hostile) {
    DuiPositionItem items[4];
    const int count = ParsePositionList(CString(text), items);
    // Numbers are bounded, so no item lands further than that bound beyond
    // its span.
    constexpr int kNumberBound = 10000000;
    // The parser reports how many items it filled, and only those are converted.
    for (int i = 0; i < count; ++i) {
      const int v = PositionItemToPixel(items[i], -100000, 100000);
      EXPECT_GE(v, -100000 - kNumberBound) << i;
      EXPECT_LE(v, 100000 + kNumberBound) << i;
    }
    CTestControl parent(nullptr, nullptr);
    parent.SetRect(CRect(0, 0, 300, 200));
    auto* child = new CTestControl(nullptr, &parent);
    parent.AddControl(child);
    // Width and height go first, so that pos is worked out next to sizes set from the same text.
    child->SetAttribute(u"width", CString(text), TRUE);
    child->SetAttribute(u"height", CString(text), TRUE);
    child->SetAttribute(u"pos", CString(text), TRUE);
    const CRect rc = child->GetRect();
    for (int edge : {rc.left, rc.top, rc.right, rc.bottom}) {
      EXPECT_GE(edge, -kDuiMaxCoordinate);
      EXPECT_LE(edge, kDuiMaxCoordinate);
    }
  }
}

// Keys are Windows virtual key codes: F5 is 116, and 0x10, 0x11 and 0x12 are shift, ctrl and alt.
// Words match in either case and spaces around them are ignored. A lone "ALT" is no modifier: its
// first letter counts, giving 65 for A. "win" is not a known modifier, so "win+x" is plain X with
// modifier 0.
TEST(HotKeyText, Table) {
  const struct {
    const char16_t* text;
    UINT key;
    UINT modifier;
  } cases[] = {
      {u"ctrl + f5", 116, 0x11}, {u"shift+a", 65, 0x10}, {u"9", 57, 0},       {u"Z", 90, 0},
      {u"ALT", 65, 0},           {u"alt+esc", 27, 0x12}, {u"F12", 123, 0},    {u"ctrl+", 0, 0},
      {u"win+x", 88, 0},         {u"+", 0, 0},           {u"", 0, 0},         {u"#", 0, 0},
      {u"ctrl+delete", 46, 0x11}, {u"  return ", 13, 0},
  };
  for (const auto& c : cases) {
    // Both start at 99, a value no row expects, so a parser that left an output untouched would
    // fail the row.
    UINT key = 99, modifier = 99;
    ParseHotKey(CString(c.text), key, modifier);
    EXPECT_EQ(key, c.key) << CString(c.text).GetLength();
    // Without a key the modifier must be cleared too: "ctrl+" gives 0 and 0, not 0 and 0x11.
    EXPECT_EQ(modifier, c.key ? c.modifier : 0u);
  }
}

// Each word sets one bit, with topleft as 1 and bottomright as 8, so the first text gives 1 + 8 =
// 9 and all four words give 15. An unknown word adds nothing and leaves the other bits alone, and
// "TopLeft" counts as unknown because case matters.
TEST(CornerWords, Table) {
  EXPECT_EQ(ParseCornerFlags(CString(u"topleft|bottomright")), 9);
  EXPECT_EQ(ParseCornerFlags(CString(u"topleft|middle")), 1);
  EXPECT_EQ(ParseCornerFlags(CString(u"topright|bottomleft|topleft|bottomright")), 15);
  EXPECT_EQ(ParseCornerFlags(CString(u"TopLeft")), 0);
  EXPECT_EQ(ParseCornerFlags(CString()), 0);
}

// E_FAIL means that nobody took the name or that the value was refused; 0 and 1 both mean it was
// handled. "Show" fails in both classes because names are compared with their case.
TEST(AttributeChain, BaseFirstExactNamesAndForeignNames) {
  CTestControl control(nullptr, nullptr);
  EXPECT_EQ(control.SetAttribute(u"id", u"77", TRUE), 1);
  EXPECT_EQ(control.GetID(), 77u);
  EXPECT_EQ(control.SetAttribute(u"name", u"a.b", TRUE), 1);
  EXPECT_EQ(control.SetAttribute(u"colour", u"red", TRUE), 1);
  EXPECT_EQ(control.own_, CString(u"red"));
  // The base owns "show": the derived class never sees it.
  EXPECT_EQ(control.SetAttribute(u"show", u"0", TRUE), 0);
  EXPECT_EQ(control.own_, CString(u"red"));
  EXPECT_EQ(control.SetAttribute(u"Show", u"0", TRUE), E_FAIL);
  EXPECT_EQ(control.SetAttribute(u"nonsense", u"1", TRUE), E_FAIL);
  // Empty values of operation attributes fail and change nothing.
  for (const char16_t* name : {u"disable", u"width", u"height", u"menupos", u"shortcut", u"cursor", u"duimsg", u"pos"})
    EXPECT_EQ(control.SetAttribute(CString(name), CString(), TRUE), E_FAIL) << CString(name).GetLength();
  // The same value gives 0 when set at run time and 1 while loading, so callers must not read 0 as
  // a failure.
  EXPECT_EQ(control.SetAttribute(u"width", u"5", FALSE), 0);
  EXPECT_EQ(control.SetAttribute(u"width", u"5", TRUE), 1);
  // Reading stops at the first character that is no digit, so "x1" replaces the earlier 77 with 0
  // and still reports success.
  EXPECT_EQ(control.SetAttribute(u"id", u"x1", TRUE), 1);
  EXPECT_EQ(control.GetID(), 0u);  // no digits
}

// A flag is on for a positive number or for exactly "true" in lower case; "-1", "TRUE" and "yes"
// are all off.
TEST(AttributeChain, BooleanRules) {
  const struct {
    const char16_t* value;
    BOOL on;
  } cases[] = {{u"1", TRUE},  {u"2", TRUE},  {u"true", TRUE}, {u"yes", FALSE},
               {u"0", FALSE}, {u"TRUE", FALSE}, {u"-1", FALSE}, {u"", FALSE}};
  for (const auto& c : cases) {
    CTestControl control(nullptr, nullptr);
    control.SetAttribute(u"show", CString(c.value), TRUE);
    control.SetAttribute(u"tabstop", CString(c.value), TRUE);
    EXPECT_EQ(control.GetVisible(), c.on) << CString(c.value).GetLength();
    EXPECT_EQ(control.GetTabStop(), c.on);
  }
  // "disable" follows another rule than the flags above: it takes a number, so the word "true"
  // leaves the control enabled while 3 disables it.
  CTestControl control(nullptr, nullptr);
  control.SetAttribute(u"disable", u"true", TRUE);
  EXPECT_FALSE(control.GetDisable());
  control.SetAttribute(u"disable", u"3", TRUE);
  EXPECT_TRUE(control.GetDisable());
}

class Layout : public Dpi {
 protected:
  // Builds a child from an XML text the way a skin does. It joins the parent before Load runs,
  // because percentages and negative positions are resolved against the parent's rectangle.
  // Children from earlier calls in the same test stay in the parent.
  CTestControl* Child(LPCWSTR xml) {
    DuiXmlDocument doc;
    EXPECT_TRUE(doc.LoadString(xml));
    auto* child = new CTestControl(nullptr, &parent_);
    parent_.AddControl(child);
    child->Load(doc.Child(u"c"));
    return child;
  }
  CTestControl parent_{nullptr, nullptr};
  void SetUp() override { parent_.SetRect(CRect(0, 0, 300, 200)); }
};

// Width and height are added to the placed corner: at 144 dpi 10 becomes 15 and 100 becomes 150,
// so the right edge is 165, whatever the order of the attributes. A width also overrides the right
// edge of a four-item pos, so "%50" of 300 ends at 150 and not at 300. When pos appears twice the
// later one decides.
TEST_F(Layout, PositionFormsAt96And144Dpi) {
  const struct {
    const char16_t* xml;
    int dpi;
    RECT rect;
  } cases[] = {
      {u"<c pos='10,10' width='100' height='20'/>", 96, {10, 10, 110, 30}},
      {u"<c width='100' pos='10,10' height='20'/>", 96, {10, 10, 110, 30}},
      {u"<c pos='10,10' width='100' height='20'/>", 144, {15, 15, 165, 45}},
      {u"<c pos='10,10,-10,-10'/>", 96, {10, 10, 290, 190}},
      {u"<c pos='10,10,-10,-10'/>", 144, {15, 15, 285, 185}},
      {u"<c pos='|-50,|-20,|50,|20'/>", 144, {100, 80, 200, 120}},
      {u"<c pos='%10,%50,%90,-0'/>", 96, {30, 100, 270, 200}},
      {u"<c pos='0,0,-0,-0' width='%50'/>", 96, {0, 0, 150, 200}},
      {u"<c pos='1,1,2,2' pos='5,5,25,15'/>", 96, {5, 5, 25, 15}},
  };
  for (const auto& c : cases) {
    UseDpi(c.dpi);
    CTestControl* child = Child(c.xml);
    EXPECT_EQ(child->GetRect(), CRect(c.rect)) << CString(c.xml).GetLength() << " at " << c.dpi;
  }
}

// Half of 300 is 150. At 144 dpi the width attribute scales that result again to 150 * 1.5 = 225,
// while a pos works the share out from the parent afresh and ends at 150.
TEST_F(Layout, PercentWidthIsScaledByTheAttributeButNotByPos) {
  UseDpi(96);
  EXPECT_EQ(Child(u"<c width='%50'/>")->GetRect().Width(), 150);
  UseDpi(144);
  EXPECT_EQ(Child(u"<c width='%50'/>")->GetRect().Width(), 225);
  EXPECT_EQ(Child(u"<c width='%50' pos='0,0'/>")->GetRect().Width(), 150);
}

TEST_F(Layout, FourItemsWithoutAreaLeaveTheOldRectangle) {
  CTestControl* child = Child(u"<c pos='10,10,50,50'/>");
  // Here right (10) lies left of left (50), so the call returns 0 and keeps the earlier rectangle.
  EXPECT_EQ(child->SetPosition(u"50,10,10,50", FALSE), 0);
  EXPECT_EQ(child->GetRect(), CRect(10, 10, 50, 50));
  EXPECT_EQ(child->SetPosition(u"7", TRUE), 1);  // one item changes nothing
  EXPECT_EQ(child->GetRect(), CRect(10, 10, 50, 50));
}

// Sizes near the int limits next to a position: the rectangle stays in
// range with its far edge clamped, and width and height keep their sign.
TEST_F(Layout, SizesNearTheIntLimitsStayInRange) {
  const struct {
    const char16_t* xml;
    bool shown;  // a positive width and height, else an empty rectangle
  } cases[] = {
      {u"<c width='2147483647' pos='1,0'/>", false},
      {u"<c width='2147483647' height='2147483647' pos='1,1'/>", true},
      {u"<c height='2147483647' width='5' pos='0,-0'/>", true},
      {u"<c width='-2147483648' pos='-10000000,0'/>", false},
      {u"<c width='2147483647' height='2147483647' pos='-10000000,-10000000'/>", true},
      {u"<c width='%99999999' height='%99999999' pos='-10000000,|-10000000,-0,-0'/>", true},
  };
  for (const auto& c : cases) {
    CTestControl* child = Child(c.xml);
    const CRect rc = child->GetRect();
    // The subtraction is done in 64 bits, so it cannot wrap itself; a rectangle whose int width
    // had wrapped would then differ from it.
    const std::int64_t width = static_cast<std::int64_t>(rc.right) - rc.left;
    const std::int64_t height = static_cast<std::int64_t>(rc.bottom) - rc.top;
    EXPECT_EQ(rc.Width(), width) << CString(c.xml).GetLength();
    EXPECT_EQ(rc.Height(), height) << CString(c.xml).GetLength();
    if (c.shown) {
      EXPECT_GT(width, 0) << CString(c.xml).GetLength();
      EXPECT_GT(height, 0) << CString(c.xml).GetLength();
    }
    // The rectangle is placed again when the parent changes size.
    parent_.SetRect(CRect(-5, -5, 2147483647, 2147483647));
    // The parent now spans 2147483652 units, 5 more than an int can hold, and the rectangle passed
    // next spans nearly twice the int range, so both ways of placing the child again must cope
    // with a span that does not fit.
    child->OnPositionChange();
    EXPECT_TRUE(child->SetPositionWithParent(CRect(-2147483647, 0, 2147483647, 10)));
    const CRect again = child->GetRect();
    EXPECT_EQ(again.Width(), static_cast<std::int64_t>(again.right) - again.left) << CString(c.xml).GetLength();
    // The next row's child is resolved against this parent, so its normal size has to be back
    // before then.
    parent_.SetRect(CRect(0, 0, 300, 200));
  }
}

TEST(AutomaticIds, CountersWrapAndSkipIdsInUse) {
  // The counters are static, so without this the first id would depend on the controls that
  // earlier tests created.
  CDuiObject::ResetIdCountersForTests();
  auto first = std::make_unique<CControlBase>(nullptr, nullptr);
  EXPECT_EQ(first->GetID(), 1000u);
  CDuiObject object;
  EXPECT_GT(object.GetID(), 20000u);  // object ids never meet control ids
  {
    std::vector<std::unique_ptr<CControlBase>> many;
    for (UINT expected = 1001; expected <= 20000; ++expected) {
      auto control = std::make_unique<CControlBase>(nullptr, nullptr);
      // ASSERT ends the test at the first wrong id; otherwise one slip would be reported for
      // thousands of the following numbers.
      ASSERT_EQ(control->GetID(), expected);
      // Controls not kept here are destroyed at the end of each round, which frees their ids. Only
      // these two stay in use.
      if (expected == 10000 || expected == 10002) many.push_back(std::move(control));
    }
    // 10000 and 10002 are still held: the wrapped counter passes them.
    CControlBase a(nullptr, nullptr), b(nullptr, nullptr);
    // After 20000 the counter goes on at 10000, not at 1000. 10000 is held, so a gets 10001; 10002
    // is held, so b gets 10003.
    EXPECT_EQ(a.GetID(), 10001u);
    EXPECT_EQ(b.GetID(), 10003u);
  }
  // Skin ids 1 and 2 stay what the skin says, even twice.
  CControlBase v(nullptr, nullptr), h(nullptr, nullptr);
  v.SetAttribute(u"id", u"1", TRUE);
  h.SetAttribute(u"id", u"1", TRUE);
  EXPECT_EQ(v.GetID(), 1u);
  EXPECT_EQ(h.GetID(), 1u);
  CDuiObject::ResetIdCountersForTests();
}

}  // namespace
