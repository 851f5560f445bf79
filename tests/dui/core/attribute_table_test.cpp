// The attribute table as a derived control uses it: the base chain answers
// first, the result column, setters that refuse a value, and a class two
// levels below the control base.
#include <gtest/gtest.h>

#include "dui/core/color_object.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dui_attributes.h"

namespace {

class CGauge : public CControlBaseFont {
 public:
  using CControlBaseFont::CControlBaseFont;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override {
    static constexpr DuiAttribute<CGauge> kAttributes[] = {
        {u"radius", DuiIntField<&CGauge::m_nRadius>, DuiResult::Zero},
        {u"color", [](CGauge& self, const CString& text, BOOL) { self.m_clr = ParseColor(text); }, DuiResult::One},
        {u"mode", [](CGauge& self, const CString& text, BOOL loading) { return self.SetMode(text, loading); },
         DuiResult::Setter},
        {u"label", DuiTextField<&CGauge::m_strLabel>, DuiResult::Loading},
        {u"round", DuiBoolField<&CGauge::m_bRound>, DuiResult::Zero},
        // A second row of a name is never reached: the first one wins.
        {u"radius", DuiTextField<&CGauge::m_strLabel>, DuiResult::One},
    };
    return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
  }
  HRESULT SetMode(const CString& text, BOOL) {
    if (text != u"arc" && text != u"bar") return E_FAIL;
    m_strMode = text;
    return 7;  // a setter's own answer passes through untouched
  }

  int m_nRadius = 0;
  CColor m_clr;
  CString m_strMode;
  CString m_strLabel;
  BOOL m_bRound = FALSE;
};

TEST(AttributeTable, ResultColumnAndBaseFirst) {
  CGauge gauge(nullptr, nullptr);
  const struct {
    const char16_t* name;
    const char16_t* value;
    BOOL loading;
    HRESULT expected;
  } cases[] = {
      {u"radius", u"12px", TRUE, 0},     {u"color", u"FF0000", FALSE, 1},  {u"mode", u"arc", TRUE, 7},
      {u"mode", u"pie", TRUE, E_FAIL},   {u"label", u"x", TRUE, 1},        {u"label", u"y", FALSE, 0},
      {u"round", u"true", TRUE, 0},      {u"Radius", u"3", TRUE, E_FAIL},  {u"colour", u"1", TRUE, E_FAIL},
      // Names of the bases keep the bases' answers.
      {u"id", u"42", FALSE, 1},          {u"show", u"0", TRUE, 0},         {u"pos", u"", TRUE, E_FAIL},
      {u"align", u"middle", TRUE, E_FAIL}, {u"fontwidth", u"18", FALSE, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gauge.SetAttribute(CString(c.name), CString(c.value), c.loading), c.expected)
        << CString(c.name).GetLength() << " " << CString(c.value).GetLength();
  }
  EXPECT_EQ(gauge.m_nRadius, 12);
  EXPECT_EQ(gauge.m_strLabel, CString(u"y"));
  EXPECT_EQ(gauge.m_clr.GetColor(), 0xFFFF0000u);
  EXPECT_EQ(gauge.m_strMode, CString(u"arc"));  // the refused "pie" changed nothing
  EXPECT_TRUE(gauge.m_bRound);
  EXPECT_EQ(gauge.GetID(), 42u);
  EXPECT_FALSE(gauge.GetVisible());
  EXPECT_EQ(gauge.GetFontSize(), 18);
}

}  // namespace
