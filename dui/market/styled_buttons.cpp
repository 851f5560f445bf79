/*
 * Paints the backgrounds of styled buttons in advance, as one bitmap with four pictures side by
 * side: normal, hover, pushed and disabled. OnInit first lets ApplyStyle fill the colour and
 * format arrays from the button's type, then BuildStateImage draws one picture per state from
 * them. A derived class supplies the style and the shape, a rounded rectangle or a capsule. A new
 * rectangle builds the strip again, as its size follows the button's.
 */
#include "dui/market/styled_buttons.h"

#include <algorithm>

#include "dui/core/color_object.h"
#include "dui/core/draw_helpers.h"
#include "foundation/query_tables.h"

namespace {

// DuiParseWord turns a word into a number by these lists, so their order has to agree with the
// format and type constants the code compares with.
constexpr const char16_t* kFormatWords[] = {u"none", u"border", u"filled"};
constexpr const char16_t* kRoundTypes[] = {u"solid", u"border", u"custom"};
constexpr const char16_t* kTagTypes[] = {u"blue", u"yellow", u"custom"};

// The parameters whose values are the hover and disabled opacities.
constexpr std::uint32_t kHoverOpacityParam = 5;
constexpr std::uint32_t kDisabledOpacityParam = 6;

constexpr int kMinimumSide = 3;

}  // namespace

// ---- the base --------------------------------------------------------------------

CDuiStyledButton::CDuiStyledButton(HWND hWnd, CDuiObject* parent) : CDuiButton(hWnd, parent) {}
CDuiStyledButton::~CDuiStyledButton() = default;

DWORD CDuiStyledButton::Token(const CString& name) { return CColor(name).GetColor(); }

HRESULT CDuiStyledButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiStyledButton;
  // Index 0 is the normal state, 1 hover, 2 pushed and 3 disabled, the same in the text,
  // background and format arrays. The setters only store; a background colour or format reaches
  // the screen when BuildStateImage next runs.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"text-clr", [](Self& self, const CString& text, BOOL) { self.m_clrTextState[0] = ParseColor(text).GetColor(); },
       DuiResult::One},
      {u"text-hover-clr",
       [](Self& self, const CString& text, BOOL) { self.m_clrTextState[1] = ParseColor(text).GetColor(); },
       DuiResult::One},
      {u"text-push-clr",
       [](Self& self, const CString& text, BOOL) { self.m_clrTextState[2] = ParseColor(text).GetColor(); },
       DuiResult::One},
      {u"text-disable-clr",
       [](Self& self, const CString& text, BOOL) { self.m_clrTextState[3] = ParseColor(text).GetColor(); },
       DuiResult::One},
      {u"back-clr", [](Self& self, const CString& text, BOOL) { self.m_clrBackState[0] = ParseColor(text).GetColor(); },
       DuiResult::One},
      {u"back-hover-clr",
       [](Self& self, const CString& text, BOOL) { self.m_clrBackState[1] = ParseColor(text).GetColor(); },
       DuiResult::One},
      {u"back-push-clr",
       [](Self& self, const CString& text, BOOL) { self.m_clrBackState[2] = ParseColor(text).GetColor(); },
       DuiResult::One},
      {u"back-disable-clr",
       [](Self& self, const CString& text, BOOL) { self.m_clrBackState[3] = ParseColor(text).GetColor(); },
       DuiResult::One},
      {u"btn-format",
       [](Self& self, const CString& text, BOOL) { return DuiParseWord(text, kFormatWords, self.m_nFormat[0]); },
       DuiResult::Zero},
      {u"btn-hover-format",
       [](Self& self, const CString& text, BOOL) { return DuiParseWord(text, kFormatWords, self.m_nFormat[1]); },
       DuiResult::Zero},
      {u"btn-push-format",
       [](Self& self, const CString& text, BOOL) { return DuiParseWord(text, kFormatWords, self.m_nFormat[2]); },
       DuiResult::Zero},
      {u"btn-disable-format",
       [](Self& self, const CString& text, BOOL) { return DuiParseWord(text, kFormatWords, self.m_nFormat[3]); },
       DuiResult::Zero},
  };
  return DuiSetAttribute<CDuiButton>(*this, kAttributes, name, value, loading);
}

BOOL CDuiStyledButton::OnInit() {
  // The style must come first, because the picture is drawn from the arrays it fills. For a type
  // with a fixed style it also replaces colours and formats that attributes stored earlier; the
  // custom type keeps them.
  ApplyStyle();
  BuildStateImage();
  return TRUE;
}

void CDuiStyledButton::SetControlRect(const CRect& rect) {
  m_rc = rect;
  // The pictures are drawn for one exact size, so a strip made for the old rectangle cannot be
  // kept.
  BuildStateImage();
}

CColor CDuiStyledButton::GetStateTextColor(int state) {
  // The array holds only the four states, so any other number is left to the base class.
  if (state < 0 || state >= kStates) return CDuiButton::GetStateTextColor(state);
  return CColor(m_clrTextState[state]);
}

void CDuiStyledButton::BuildStateImage() {
  // The old picture and its measures are dropped before the size test, so a button that has become
  // too small ends up with no picture and not with one of the wrong size.
  m_pImage.reset();
  m_sizeImage = CSize(0, 0);
  m_nPicWidth = 0;
  m_nPicHeight = 0;
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  // The shapes sit one pixel inside each picture: nothing fits below three.
  if (width < kMinimumSide || height < kMinimumSide) return;
  // For a button of 80 by 24 the strip is 320 by 24. The picture of state 2 begins at x 160, and
  // its shape at x 161 with a width of 78 and a height of 22.
  auto strip = std::make_unique<Gdiplus::Bitmap>(kStates * width, height, Gdiplus::PixelFormat32bppARGB);
  {
    // The inner block ends the Graphics object before the bitmap is handed over, as GDI+ wants a
    // drawing object gone before its bitmap is used elsewhere.
    Gdiplus::Graphics graphics(strip.get());
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    for (int state = 0; state < kStates; ++state) {
      const Gdiplus::RectF rect(static_cast<Gdiplus::REAL>(state * width + 1), 1.0f,
                                static_cast<Gdiplus::REAL>(width - 2), static_cast<Gdiplus::REAL>(height - 2));
      DrawStateBackground(graphics, rect, m_clrBackState[state], m_nFormat[state]);
    }
  }
  m_pImage = std::move(strip);
  // This is the size of the whole strip, while m_nPicWidth and m_nPicHeight give that of a single
  // picture. All of them must change together with m_nImagePicCount.
  m_sizeImage = CSize(kStates * width, height);
  m_nImagePicCount = kStates;
  m_nPicWidth = width;
  m_nPicHeight = height;
  m_bUpdate = FALSE;
}

// ---- the round button --------------------------------------------------------------

CDuiStyledRoundButton::CDuiStyledRoundButton(HWND hWnd, CDuiObject* parent) : CDuiStyledButton(hWnd, parent) {}
CDuiStyledRoundButton::~CDuiStyledRoundButton() = default;

BOOL CDuiStyledRoundButton::MatchClassName(LPCWSTR name) {
  // Matches its own name and "button", then goes directly to CControlBaseFont, so the classes
  // between are not asked.
  if (DuiClassName(name) == u"round_button" || DuiClassName(name) == u"button") return TRUE;
  return CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiStyledRoundButton::GetClassName() { return u"round_button"; }
LPCWSTR CDuiStyledRoundButton::GetBaseClassName() { return u"button"; }

HRESULT CDuiStyledRoundButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiStyledRoundButton;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"btn-type",
       [](Self& self, const CString& text, BOOL) { return DuiParseWord(text, kRoundTypes, self.m_nType); },
       DuiResult::Zero},
      {u"btn-clr", [](Self& self, const CString& text, BOOL) { self.m_clrButton = ParseColor(text).GetColor(); },
       DuiResult::One},
  };
  return DuiSetAttribute<CDuiStyledButton>(*this, kAttributes, name, value, loading);
}

// Turns an opacity from 0 to 1 into an alpha byte. Values outside are clamped first, since the
// cast to a byte would wrap them, and the fraction is cut off: 0.5 gives 127.5 and so 127.
BYTE CDuiStyledRoundButton::ParameterAlpha(float parameter) {
  return static_cast<BYTE>(static_cast<int>(std::clamp(parameter, 0.0f, 1.0f) * 255.0f));
}

// Derives all four states from one button colour. Hover and disabled differ from normal in their
// alpha alone, and pushed looks like normal. The custom type returns at once and keeps what the
// attributes set.
void CDuiStyledRoundButton::ApplyStyle() {
  if (m_nType != Solid && m_nType != Border) return;
  const BYTE hover = ParameterAlpha(GetParamFloat(kHoverOpacityParam));
  const BYTE disabled = ParameterAlpha(GetParamFloat(kDisabledOpacityParam));
  // A solid button needs a text colour that stands out from its fill, while a border button writes
  // its text in the colour of its outline.
  const DWORD text = m_nType == Solid ? Token(u"文字 Text/On_primary") : m_clrButton;
  const DWORD back = m_clrButton;
  const DWORD texts[kStates] = {text, WithAlpha(text, hover), text, WithAlpha(text, disabled)};
  const DWORD backs[kStates] = {back, WithAlpha(back, hover), back, WithAlpha(back, disabled)};
  for (int state = 0; state < kStates; ++state) {
    m_clrTextState[state] = texts[state];
    m_clrBackState[state] = backs[state];
    m_nFormat[state] = m_nType == Solid ? FormatFilled : FormatBorder;
  }
}

// Any format other than border or filled draws nothing, and that picture stays transparent, as a
// new ARGB bitmap starts out.
void CDuiStyledRoundButton::DrawStateBackground(Gdiplus::Graphics& graphics, const Gdiplus::RectF& rect, DWORD color,
                                                 int format) {
  if (format == FormatBorder) {
    // The pen is centred on the edge of the shape, so half of its width falls outside. The
    // one-pixel margin left by BuildStateImage keeps the outline from being cut off or running
    // into the next picture.
    Gdiplus::Pen pen{Gdiplus::Color(color), 1.0f};
    FillRoundRectPath(graphics, rect, kCornerRadius, nullptr, &pen);
  } else if (format == FormatFilled) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
    FillRoundRectPath(graphics, rect, kCornerRadius, &brush, nullptr);
  }
}

// ---- the tag button ------------------------------------------------------------------

CDuiStyledTagButton::CDuiStyledTagButton(HWND hWnd, CDuiObject* parent) : CDuiStyledButton(hWnd, parent) {}
CDuiStyledTagButton::~CDuiStyledTagButton() = default;

BOOL CDuiStyledTagButton::MatchClassName(LPCWSTR name) {
  if (DuiClassName(name) == u"tag_button" || DuiClassName(name) == u"button") return TRUE;
  return CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiStyledTagButton::GetClassName() { return u"tag_button"; }
LPCWSTR CDuiStyledTagButton::GetBaseClassName() { return u"button"; }

HRESULT CDuiStyledTagButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiStyledTagButton;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"btn-type",
       [](Self& self, const CString& text, BOOL) { return DuiParseWord(text, kTagTypes, self.m_nType); },
       DuiResult::Zero},
  };
  return DuiSetAttribute<CDuiStyledButton>(*this, kAttributes, name, value, loading);
}

void CDuiStyledTagButton::ApplyStyle() {
  // Background colours 0 and 3 are not set here, because the normal and disabled formats are
  // FormatNone and draw no background. Giving either state a visible format would need a colour
  // for it too.
  if (m_nType == Blue) {
    m_clrTextState[0] = Token(u"按鈕 Button/TextButton/Default");
    m_clrTextState[1] = Token(u"按鈕 Button/TextButton/Hover");
    m_clrTextState[2] = Token(u"按鈕 Button/TextButton/Default");
    m_clrTextState[3] = Token(u"按鈕 Button/TextButton/Disabled");
    m_clrBackState[1] = Token(u"按鈕 Button/TextButton/Hover_Background");
    m_clrBackState[2] = Token(u"按鈕 Button/TextButton/Actived_Background");
    const int formats[kStates] = {FormatNone, FormatFilled, FormatFilled, FormatNone};
    std::copy(std::begin(formats), std::end(formats), m_nFormat);
  } else if (m_nType == Yellow) {
    // The tag is an outline when normal or disabled and filled when hovered or pushed, so the text
    // changes to the reverse colour over the fill. When disabled, text and outline share one
    // token.
    m_clrTextState[0] = Token(u"文字 Text/Yellow");
    m_clrTextState[1] = Token(u"文字 Text/Default_reverse");
    m_clrTextState[2] = Token(u"文字 Text/Default_reverse");
    m_clrTextState[3] = Token(u"按鈕 Button/Tag/Disabled");
    m_clrBackState[0] = Token(u"按鈕 Button/Tag/Default");
    m_clrBackState[1] = Token(u"按鈕 Button/Tag/Hover");
    m_clrBackState[2] = Token(u"按鈕 Button/Tag/Actived");
    m_clrBackState[3] = Token(u"按鈕 Button/Tag/Disabled");
    const int formats[kStates] = {FormatBorder, FormatFilled, FormatFilled, FormatBorder};
    std::copy(std::begin(formats), std::end(formats), m_nFormat);
  }
}

// The same choice of pen or brush as for the round button, but with a capsule, so no corner radius
// is passed.
void CDuiStyledTagButton::DrawStateBackground(Gdiplus::Graphics& graphics, const Gdiplus::RectF& rect, DWORD color,
                                               int format) {
  if (format == FormatBorder) {
    Gdiplus::Pen pen{Gdiplus::Color(color), 1.0f};
    FillCapsulePath(graphics, rect, nullptr, &pen);
  } else if (format == FormatFilled) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
    FillCapsulePath(graphics, rect, &brush, nullptr);
  }
}
