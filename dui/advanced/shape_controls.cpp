/*
 * Paints four simple shapes that share one scheme: while m_bUpdate is unset, DrawControl renders
 * the shape into the control's memory DC, and otherwise it only copies that picture to m_rc. A
 * square rectangle at full opacity is the exception, as it is drawn straight onto the target DC.
 * SetAttribute fills the fields that the painting reads, through a table per class. Areas, rounded
 * or ramped rectangles and lines hold the background in their cached picture, so they rely on
 * m_bUpdate being unset again when what lies behind them changes.
 */
#include "dui/advanced/shape_controls.h"

#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "platform/base/wstring.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// "vertical" 1, "horizontal" 0.
HRESULT ParseFadeDirection(const CString& text, int& direction) {
  // A word other than these two returns E_FAIL and leaves direction as it was.
  if (text == u"horizontal") direction = 0;
  else if (text == u"vertical") direction = 1;
  else return E_FAIL;
  return S_OK;
}

// Lays source over dest. The percentages are how much of dest survives, so their meaning depends
// on what the caller passes as source: at 30 an area, whose source is the colour, shows 70%
// colour, while a rectangle, whose source is the background, shows 30% rectangle.
void BlendRamp(HDC dest, HDC source, const CRect& rect, POINT sourcePoint, int direction, int begin, int end) {
  if (direction == 0) AlphaBlendFadeHorz(dest, source, rect, sourcePoint, begin, end);
  else AlphaBlendFadeVert(dest, source, rect, sourcePoint, begin, end);
}

}  // namespace

// ---- area ----

CArea::CArea(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}
CArea::~CArea() = default;

BOOL CArea::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"area" || CControlBase::MatchClassName(name);
}
LPCWSTR CArea::GetClassName() { return u"area"; }

HRESULT CArea::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CArea;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"color", [](Self& self, const CString& text, BOOL) { self.m_clr = ParseColorRef(text); }, DuiResult::Zero},
      {u"transparent-type",
       [](Self& self, const CString& text, BOOL) { return ParseFadeDirection(text, self.m_nTransparentType); },
       DuiResult::Zero},
      {u"begin-transparent", DuiIntField<&Self::m_nBeginTransparent>, DuiResult::Zero},
      {u"end-transparent", DuiIntField<&Self::m_nEndTransparent>, DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBase>(*this, kAttributes, name, value, loading);
}

// The ramp is blended once, over a copy of what the target DC held at that moment; later paints
// copy the result and do not blend again.
void CArea::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate) {
    UpdateMemDC(dc, width, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    ::BitBlt(m_memDC, 0, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
    CDC colorDC;
    CBitmap colorBitmap;
    colorDC.CreateCompatibleDC(&dc);
    // Made compatible with the target DC because a new memory DC holds a 1 by 1 monochrome bitmap,
    // and a bitmap compatible with that would be monochrome too. If creation fails, the cached
    // picture is the plain background.
    if (colorBitmap.CreateCompatibleBitmap(&dc, width, height)) {
      CBitmap* old = colorDC.SelectObject(&colorBitmap);
      colorDC.FillSolidRect(0, 0, width, height, m_clr.GetColor());
      BlendRamp(m_memDC, colorDC, CRect(0, 0, width, height), POINT{0, 0}, m_nTransparentType,
                m_nBeginTransparent, m_nEndTransparent);
      // A bitmap cannot be deleted while it is selected into a DC, and colorBitmap is destroyed
      // before colorDC, so the old bitmap goes back first.
      colorDC.SelectObject(old);
    }
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
}

// ---- rect ----

// Its tick only answers that it was handled, which the dialog does not ask:
// the dialog's tick passes it by.
CRectangle::CRectangle(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) { SetTickOnDemand(); }

CRectangle::CRectangle(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, BOOL visible, BOOL disable,
                       BOOL response, DWORD fillArgb)
    : CControlBase(hWnd, parent, id, rect, visible, disable, response), m_clr(fillArgb) {
  SetTickOnDemand();
}

CRectangle::~CRectangle() = default;

BOOL CRectangle::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"rect" || CControlBase::MatchClassName(name);
}
LPCWSTR CRectangle::GetClassName() { return u"rect"; }

HRESULT CRectangle::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CRectangle;
  // The position of a word is the number stored, and DrawControl casts it to Gdiplus::DashStyle,
  // so the order must follow that enumeration: "dashdot" is entry 3, DashStyleDashDot.
  static constexpr const char16_t* kDashWords[] = {u"solid", u"dash", u"dot", u"dashdot", u"dotdot", u"custom"};
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"color", [](Self& self, const CString& text, BOOL) { self.m_clr = ParseColor(text); }, DuiResult::Zero},
      {u"crframe",
       [](Self& self, const CString& text, BOOL) {
         self.m_clrFrame = ParseColor(text);
         self.m_bFrame = TRUE;
       },
       DuiResult::Zero},
      {u"round", DuiBoolField<&Self::m_bRound>, DuiResult::Zero},
      {u"round-radius", DuiIntField<&Self::m_nRoundRadius>, DuiResult::Zero},
      {u"round-corner", [](Self& self, const CString& text, BOOL) { self.m_nRoundCorners = ParseCornerFlags(text); },
       DuiResult::Zero},
      {u"defclr", DuiExpandedTextField<&Self::m_strDefaultColor>, DuiResult::Zero},
      {u"dashstyle",
       [](Self& self, const CString& text, BOOL) { return DuiParseWord(text, kDashWords, self.m_nDashStyle); },
       DuiResult::Zero},
      {u"frame-width", DuiIntField<&Self::m_nFrameWidth>, DuiResult::Zero},
      {u"transparent-type",
       [](Self& self, const CString& text, BOOL) { return ParseFadeDirection(text, self.m_nTransparentType); },
       DuiResult::Zero},
      {u"begin-transparent", DuiIntField<&Self::m_nBeginTransparent>, DuiResult::Zero},
      {u"end-transparent", DuiIntField<&Self::m_nEndTransparent>, DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBase>(*this, kAttributes, name, value, loading);
}

// Changes only the two fields: the colour is stored even when on is 0, and m_bUpdate stays as it
// is, so a cached picture keeps its old outline until it is rendered again.
int CRectangle::SetFrameColor(const CString& color, int on) {
  m_clrFrame = ParseColor(color);
  m_bFrame = on != 0;
  return m_bFrame ? 1 : 0;
}

BOOL CRectangle::OnControlTimer() { return TRUE; }

// Takes one of three routes: square with both percentages at 100 or more, straight to the DC;
// rounded, over a copy of the background and without any ramp; square with a ramp, drawn whole and
// then blended with the background.
void CRectangle::DrawControl(CDC& dc, CRect) {
  if (!m_strDefaultColor.IsEmpty()) {
    // Once, at the first paint: a later "color" is not overridden.
    const CString text = DuiSystem::Instance()->GetString(m_strDefaultColor);
    // The text is read as hexadecimal RRGGBB and made opaque: "FF8000" becomes 0xFFFF8000. Text
    // with no number at its start reads as 0 and gives opaque black.
    const long rgb = wcstol(text.GetString(), nullptr, 16);
    m_clr = CColor(0xFF000000u | (static_cast<DWORD>(rgb) & 0xFFFFFFu));
    m_strDefaultColor.Empty();
  }
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bRound && m_nBeginTransparent >= 100 && m_nEndTransparent >= 100) {
    // Square and with a ramp that blends nothing back: drawn straight onto
    // the DC, the same pixels as through a cached copy, which would be as
    // large as the rectangle (a whole panel for a frame).
    Gdiplus::Pen pen(Gdiplus::Color(m_clrFrame.GetColor()), static_cast<Gdiplus::REAL>(m_nFrameWidth));
    pen.SetDashStyle(static_cast<Gdiplus::DashStyle>(m_nDashStyle));
    // GDI+ centres a pen on its path, so the path is inset by the whole frame width to keep the
    // stroke inside: at 4 in a width of 100 it runs from 4 to 96, and the stroke covers about 2 to
    // 6 and 94 to 98.
    const int f = m_nFrameWidth;
    Gdiplus::Graphics graphics(dc.m_hDC);
    // Clear fills the whole clip region, so without this clip it would paint over everything else
    // on the DC.
    graphics.SetClip(Gdiplus::Rect(m_rc.left, m_rc.top, width, height));
    graphics.Clear(Gdiplus::Color(m_clr.GetColor()));
    graphics.DrawRectangle(&pen, m_rc.left + f, m_rc.top + f, width - 2 * f, height - 2 * f);
    m_bUpdate = TRUE;
    return;
  }
  if (!m_bUpdate) {
    UpdateMemDC(dc, width, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    m_memDC.SetBkMode(TRANSPARENT);
    Gdiplus::Pen pen(Gdiplus::Color(m_clrFrame.GetColor()), static_cast<Gdiplus::REAL>(m_nFrameWidth));
    pen.SetDashStyle(static_cast<Gdiplus::DashStyle>(m_nDashStyle));
    Gdiplus::SolidBrush brush(Gdiplus::Color(m_clr.GetColor()));
    if (m_bRound) {
      ::BitBlt(m_memDC, 0, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
      Gdiplus::Graphics graphics(m_memDC.m_hDC);
      const Gdiplus::REAL radius = static_cast<Gdiplus::REAL>(m_nRoundRadius);
      // An outlined shape is one pixel smaller each way, so that its right and bottom edges still
      // fall inside the bitmap: a width of 100 puts the right edge at 99.
      if (m_bFrame)
        FillRoundRectPath(graphics, Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(width - 1),
                                                   static_cast<Gdiplus::REAL>(height - 1)),
                          radius, &brush, &pen, &m_nRoundCorners);
      else
        FillRoundRectPath(graphics,
                          Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height)),
                          radius, &brush, nullptr, &m_nRoundCorners);
    } else {
      const int f = m_nFrameWidth;
      {
        // This block ends the Graphics before BlendRamp works on the same DC, because GDI+ may
        // hold back drawing until the object is flushed or destroyed.
        Gdiplus::Graphics graphics(m_memDC.m_hDC);
        graphics.Clear(Gdiplus::Color(m_clr.GetColor()));
        graphics.DrawRectangle(&pen, f, f, width - 2 * f, height - 2 * f);
      }
      BlendRamp(m_memDC, dc, CRect(f, f, width, height), POINT{m_rc.left, m_rc.top}, m_nTransparentType,
                m_nBeginTransparent, m_nEndTransparent);
    }
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
}

// ---- circle ----

CDuiCircle::CDuiCircle(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}
CDuiCircle::~CDuiCircle() = default;

BOOL CDuiCircle::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"circle" || CControlBase::MatchClassName(name);
}
LPCWSTR CDuiCircle::GetClassName() { return u"circle"; }

HRESULT CDuiCircle::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiCircle;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"color", [](Self& self, const CString& text, BOOL) { self.m_clr = ParseColor(text).GetColor(); },
       DuiResult::Zero},
      {u"crframe",
       [](Self& self, const CString& text, BOOL) {
         self.m_clrFrame = ParseHexColor(text);
         self.m_bFrame = TRUE;
       },
       DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBase>(*this, kAttributes, name, value, loading);
}

void CDuiCircle::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate) {
    UpdateMemDC(dc, width, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    m_memDC.SetBkMode(TRANSPARENT);
    Gdiplus::Graphics graphics(m_memDC.m_hDC);
    // Alpha 0 clears the bitmap, and the shapes are then blended over it, so with the default fill
    // colour, whose alpha is also 0, the ellipse leaves no mark of its own.
    graphics.Clear(Gdiplus::Color(0x00000001));
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::SolidBrush brush{Gdiplus::Color(m_clr)};
    graphics.FillEllipse(&brush, 0, 0, width - 1, height - 1);
    if (m_bFrame) {
      Gdiplus::Pen pen(Gdiplus::Color(m_clrFrame), 1.0f);
      graphics.DrawEllipse(&pen, 0, 0, width - 1, height - 1);
    }
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
}

// ---- line ----

CDuiLine::CDuiLine(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}
CDuiLine::~CDuiLine() = default;

BOOL CDuiLine::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"line" || CControlBase::MatchClassName(name);
}
LPCWSTR CDuiLine::GetClassName() { return u"line"; }

HRESULT CDuiLine::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiLine;
  static constexpr const char16_t* kStyleWords[] = {u"solid", u"dash", u"dot", u"dash-dot", u"dash-dot-dot"};
  // Here 0 is vertical, the reverse of ParseFadeDirection, where 0 is horizontal.
  static constexpr const char16_t* kDirectionWords[] = {u"vertical", u"horizontal"};
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"color", [](Self& self, const CString& text, BOOL) { self.m_clr = ParseColor(text).GetColor(); },
       DuiResult::Zero},
      {u"style",
       [](Self& self, const CString& text, BOOL) { return DuiParseWord(text, kStyleWords, self.m_nDashStyle); },
       DuiResult::Zero},
      {u"direction",
       [](Self& self, const CString& text, BOOL) { return DuiParseWord(text, kDirectionWords, self.m_nDirection); },
       DuiResult::Zero},
      {u"line-width", DuiIntField<&Self::m_nLineWidth>, DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBase>(*this, kAttributes, name, value, loading);
}

// An invisible line also hides its areas and child controls, since the return comes before them.
// They are drawn after the line and so lie on top of it.
void CDuiLine::Draw(CDC& dc, CRect rcUpdate) {
  if (!m_bIsVisible) return;
  DrawControl(dc, rcUpdate);
  for (CControlBase* area : m_vecArea) area->Draw(dc, rcUpdate);
  DrawSubControls(dc, rcUpdate);
}

void CDuiLine::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  // Both extents have to be missing, where the other shapes return when either is, since a line's
  // rectangle may be flat in one direction.
  if (width <= 0 && height <= 0) return;
  if (!m_bUpdate) {
    UpdateMemDC(dc, width, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    // What lies beside a thin or dashed line stays as it was.
    ::BitBlt(m_memDC, 0, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
    m_memDC.SetBkMode(TRANSPARENT);
    Gdiplus::Graphics graphics(m_memDC.m_hDC);
    Gdiplus::Pen pen{Gdiplus::Color(m_clr), static_cast<Gdiplus::REAL>(m_nLineWidth)};
    pen.SetDashStyle(static_cast<Gdiplus::DashStyle>(m_nDashStyle));
    if (m_nDirection == 0) graphics.DrawLine(&pen, 0, 0, 0, height);
    else graphics.DrawLine(&pen, 0, 0, width, 0);
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
}

// m_strPos is stored before parsing, so the text is kept even when its item count sets no
// rectangle. Success is 1 while loading and 0 otherwise, neither of them a failure code; only
// empty text fails.
HRESULT CDuiLine::SetPosition(const CString& pos, BOOL loading) {
  if (pos.IsEmpty()) return E_FAIL;
  m_strPos = pos;
  DuiPositionItem items[4];
  const int count = ParsePositionList(pos, items);
  if (count == 2) {
    const CRect parent = ParentRect();
    CRect rc;
    rc.left = PositionItemToPixel(items[0], parent.left, parent.right);
    rc.top = PositionItemToPixel(items[1], parent.top, parent.bottom);
    // An extent of 0 leaves the far edge on the near one: with m_nHeight 0 and the top at 50, the
    // bottom is 50 too, a flat rectangle for a horizontal line.
    rc.right = m_nWidth != 0 ? DuiOffsetCoordinate(rc.left, m_nWidth) : rc.left;
    rc.bottom = m_nHeight != 0 ? DuiOffsetCoordinate(rc.top, m_nHeight) : rc.top;
    SetRect(rc);
  } else if (count == 4) {
    const CRect span = ParentLayoutSpan();
    const CRect rc(PositionItemToPixel(items[0], span.left, span.right),
                   PositionItemToPixel(items[1], span.top, span.bottom),
                   PositionItemToPixel(items[2], span.left, span.right),
                   PositionItemToPixel(items[3], span.top, span.bottom));
    // A rectangle with no extent either way is dropped, and the former one stays in force.
    if (rc.Width() > 0 || rc.Height() > 0) SetRect(rc);
  }
  return loading ? 1 : 0;
}
