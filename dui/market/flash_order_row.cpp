/*
 * Paints one five-cell row into a memory bitmap and reports clicks with the index of the cell.
 * Setters and attributes just store values; DrawControl turns them into pixels through Render when
 * the kept bitmap is out of date, then copies the bitmap to the screen. The same paint rebuilds
 * the cell rectangles that the mouse handlers search, so hits follow the geometry last painted. A
 * left press stores a state and a cell, and Release compares both with the point of release before
 * it sends a message.
 */
#include "dui/market/flash_order_row.h"

#include "dui/core/draw_helpers.h"
#include "dui/core/dui_system.h"
#include "platform/base/wstring.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// Value of m_nPressed between a left press and the next release; 0 means no press is pending.
constexpr int kPressed = 2;
// No clipping, trailing spaces measured; with "no wrap" for a single line.
constexpr INT kCellFlags = 0x4800;
// Differs from kCellFlags by 0x1000, the GDI+ no-wrap bit.
constexpr INT kSingleLineFlags = 0x5800;

// Serves both directions: Near is left or top, Far is right or bottom. Codes other than 1 and 2
// fall back to Near.
Gdiplus::StringAlignment AlignmentOf(int code) {
  switch (code) {
    case 1: return Gdiplus::StringAlignmentCenter;
    case 2: return Gdiplus::StringAlignmentFar;
    default: return Gdiplus::StringAlignmentNear;
  }
}

}  // namespace

CDuiFlashOrderQuoteDetailItem::CDuiFlashOrderQuoteDetailItem(HWND hWnd, CDuiObject* parent)
    : CControlBaseFont(hWnd, parent) {
  SetImageCount(1);
  m_bIsVisible = TRUE;
  m_bDblClk = TRUE;
}

CDuiFlashOrderQuoteDetailItem::~CDuiFlashOrderQuoteDetailItem() = default;

BOOL CDuiFlashOrderQuoteDetailItem::MatchClassName(LPCWSTR name) {
  if (!name) return FALSE;
  const std::u16string_view text = DuiClassName(name);
  return text == u"flashorder_quotedetail_item" || text == u"controlfont" || text == u"control";
}
LPCWSTR CDuiFlashOrderQuoteDetailItem::GetClassName() { return u"flashorder_quotedetail_item"; }
LPCWSTR CDuiFlashOrderQuoteDetailItem::GetBaseClassName() { return u"controlfont"; }

// The qualified call goes straight to CControlBase, past any override of HandleControlMessage, and
// its result is dropped in favour of 0.
LRESULT CDuiFlashOrderQuoteDetailItem::OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  CControlBase::HandleControlMessage(id, msg, wParam, lParam);
  return 0;
}

HRESULT CDuiFlashOrderQuoteDetailItem::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  // The row's own ellipsis rule, ahead of the font base's.
  if (name == u"ellipsis") {
    // Returning here keeps the value from reaching the table and the font base. Render turns
    // trimming on for the value 1 alone.
    m_nEllipsis = StrToIntW(value);
    return 1;
  }
  using Self = CDuiFlashOrderQuoteDetailItem;
  // The text colours land in the same array that SetCellTextColor writes, so the later writer
  // wins. The price cell has no text colour entry here and gets its colour through that setter.
  // The "crback" entry is tied to m_bBackColor, the flag by which Render chooses between a plain
  // fill and a copy of the backdrop.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"single-line", [](Self& self, const CString& text, BOOL) { self.m_nSingleLine = StrToIntW(text); },
       DuiResult::One},
      {u"crback", DuiSetColorField<&Self::m_clrBack, &Self::m_bBackColor>, DuiResult::Loading},
      {u"bk-transparent", [](Self& self, const CString& text, BOOL) { self.m_nBkTransparent = StrToIntW(text); },
       DuiResult::One},
      {u"bo_textcolor", [](Self& self, const CString& text, BOOL) { self.m_clrText[Bo] = ParseColor(text); },
       DuiResult::One},
      {u"bq_bkcolor", [](Self& self, const CString& text, BOOL) { self.m_clrBqBack = ParseColor(text); },
       DuiResult::One},
      {u"bq_textcolor", [](Self& self, const CString& text, BOOL) { self.m_clrText[Bq] = ParseColor(text); },
       DuiResult::One},
      {u"price_bkcolor", [](Self& self, const CString& text, BOOL) { self.m_clrPriceBack = ParseColor(text); },
       DuiResult::One},
      {u"sq_bkcolor", [](Self& self, const CString& text, BOOL) { self.m_clrSqBack = ParseColor(text); },
       DuiResult::One},
      {u"sq_textcolor", [](Self& self, const CString& text, BOOL) { self.m_clrText[Sq] = ParseColor(text); },
       DuiResult::One},
      {u"so_textcolor", [](Self& self, const CString& text, BOOL) { self.m_clrText[So] = ParseColor(text); },
       DuiResult::One},
      {u"line_height", [](Self& self, const CString& text, BOOL) { self.m_nLineHeight = StrToIntW(text); },
       DuiResult::One},
      {u"line_color", [](Self& self, const CString& text, BOOL) { self.m_clrLine = ParseColor(text); },
       DuiResult::One},
      {u"mark_font", [](Self& self, const CString& text, BOOL loading) { return self.SetMarkFont(text, loading); },
       DuiResult::Loading},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

// Looks the name up in the font table and keeps a copy of face, size and style. A failed lookup
// returns before the first assignment, so the earlier mark font stays in force. Render draws the
// marks only once the face is not empty.
HRESULT CDuiFlashOrderQuoteDetailItem::SetMarkFont(const CString& name, BOOL) {
  if (name.IsEmpty()) return E_FAIL;
  DuiFontInfo font;
  if (!DuiSystem::Instance()->GetFont(name, font)) return E_FAIL;
  m_strMarkFont = font.strFont;
  m_nMarkFontSize = font.nFontWidth;
  m_nMarkFontStyle = font.nFontStyle;
  return S_OK;
}

// ---- the owner's setters ----------------------------------------------------------

void CDuiFlashOrderQuoteDetailItem::SetCellText(int cell, const CString& text) {
  // An index outside 0 to 4 is ignored without a report.
  if (cell >= 0 && cell < kCells) m_strText[static_cast<size_t>(cell)] = text;
}

void CDuiFlashOrderQuoteDetailItem::SetCellTextColor(int cell, DWORD argb) {
  if (cell >= 0 && cell < kCells) m_clrText[static_cast<size_t>(cell)] = CColor(argb);
}

void CDuiFlashOrderQuoteDetailItem::SetMarks(const CString& upper, DWORD upperArgb, const CString& lower,
                                             DWORD lowerArgb) {
  // Both marks are replaced together; an empty text hides its mark, since Render skips empty
  // strings.
  m_strUpperMark = upper;
  m_clrUpperMark = CColor(upperArgb);
  m_strLowerMark = lower;
  m_clrLowerMark = CColor(lowerArgb);
}

const CString& CDuiFlashOrderQuoteDetailItem::GetCellText(int cell) const {
  // Static, so the reference returned for a bad index stays valid after the call.
  static const CString kNone;
  return cell >= 0 && cell < kCells ? m_strText[static_cast<size_t>(cell)] : kNone;
}

DWORD CDuiFlashOrderQuoteDetailItem::GetCellTextColor(int cell) {
  return cell >= 0 && cell < kCells ? m_clrText[static_cast<size_t>(cell)].GetColor() : 0;
}

// ---- layout and drawing ------------------------------------------------------------

std::array<int, CDuiFlashOrderQuoteDetailItem::kCells + 1> CDuiFlashOrderQuoteDetailItem::ColumnEdges(int width) {
  std::array<int, kCells + 1> edges{};
  // Each edge is computed from the full width and cut to a whole pixel, so rounding does not add
  // up from cell to cell. A width of 203 gives 0, 40, 81, 121 and 162.
  for (int k = 0; k < kCells; ++k) edges[static_cast<size_t>(k)] = static_cast<int>(0.2 * k * width);
  // The last edge is the width itself, so the fifth cell takes the remaining pixels: 162 to 203 in
  // that example.
  edges[kCells] = width;
  return edges;
}

// Shifts the edges by m_rc.left and m_rc.top, because mouse points are tested in those
// co-ordinates while Render works from 0. Neighbours share an edge, and PtInRect leaves out the
// right one: with left 10 and width 203, x = 50 belongs to cell 1, not cell 0.
void CDuiFlashOrderQuoteDetailItem::RebuildCellRects() {
  m_vecCellRect.clear();
  const auto edges = ColumnEdges(m_rc.Width());
  for (int k = 0; k < kCells; ++k)
    m_vecCellRect.push_back({k, CRect(m_rc.left + edges[static_cast<size_t>(k)], m_rc.top,
                                      m_rc.left + edges[static_cast<size_t>(k) + 1], m_rc.bottom)});
}

int CDuiFlashOrderQuoteDetailItem::HitTestCell(CPoint point) const {
  for (const CellRect& cell : m_vecCellRect)
    if (cell.rect.PtInRect(point)) return cell.cell;
  // Also the answer before the first paint, while the list is still empty.
  return -1;
}

void CDuiFlashOrderQuoteDetailItem::Render(CDC& dc, int width, int height) {
  UpdateMemDC(dc, width, height);
  // Without a bitmap there is nothing to draw on; DrawControl makes the same test before it
  // copies.
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  if (m_bBackColor) {
    Gdiplus::Graphics fill(m_memDC.m_hDC);
    Gdiplus::SolidBrush brush{Gdiplus::Color(m_clrBack.GetColor())};
    fill.FillRectangle(&brush, 0, 0, width, height);
  } else {
    // What lies beneath. Blending that copy over itself again, at any
    // transparency, leaves it as it is.
    ::BitBlt(m_memDC, 0, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
  }
  Gdiplus::Graphics graphics(m_memDC.m_hDC);
  // ClearType blends glyph edges with the pixels below, so the background has to be in the bitmap
  // before any text.
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  Gdiplus::FontFamily family(m_strFont.GetString());
  // UnitPixel makes m_nFontWidth a size in pixels, independent of the device's resolution.
  Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
  Gdiplus::StringFormat format;
  format.SetAlignment(AlignmentOf(GetHAlignFromFlags(m_uAlignment)));
  format.SetLineAlignment(AlignmentOf(GetVAlignFromFlags(m_uVAlignment)));
  format.SetFormatFlags(m_nSingleLine ? kSingleLineFlags : kCellFlags);
  if (m_nEllipsis == 1) format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);

  // Keeps the text clear of the bottom line: height 24 with a line of 2 leaves 22. A line height
  // of 0 or less leaves the full height.
  const int textHeight = m_nLineHeight >= 1 ? height - m_nLineHeight : height;
  const auto edges = ColumnEdges(width);
  const auto cellRect = [&](int k) {
    return RectFOf(edges[static_cast<size_t>(k)], 0, edges[static_cast<size_t>(k) + 1] - edges[static_cast<size_t>(k)],
                   textHeight);
  };
  const auto fill = [&](int k, CColor& color) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(color.GetColor())};
    graphics.FillRectangle(&brush, cellRect(k));
  };
  const auto text = [&](int k, const Gdiplus::Font& face, const Gdiplus::StringFormat& layout, const CString& value,
                        CColor& color) {
    if (value.IsEmpty()) return;
    Gdiplus::SolidBrush brush{Gdiplus::Color(color.GetColor())};
    graphics.DrawString(value.GetString(), value.GetLength(), &face, cellRect(k), &layout, &brush);
  };
  // The outer two cells have no fill and show the row's background. All fills come before the
  // texts because the text is not clipped to its cell; a later fill would paint over what runs in
  // from a neighbour.
  fill(Bq, m_clrBqBack);
  fill(Price, m_clrPriceBack);
  fill(Sq, m_clrSqBack);
  for (int k = 0; k < kCells; ++k) text(k, font, format, m_strText[static_cast<size_t>(k)], m_clrText[static_cast<size_t>(k)]);
  // Both marks share the price cell's rectangle, one at its top right and one at its bottom right,
  // and lie over the price text.
  if (!m_strMarkFont.IsEmpty()) {
    Gdiplus::FontFamily markFamily(m_strMarkFont.GetString());
    Gdiplus::Font markFont(&markFamily, static_cast<Gdiplus::REAL>(m_nMarkFontSize), m_nMarkFontStyle,
                           Gdiplus::UnitPixel);
    Gdiplus::StringFormat upper;
    upper.SetAlignment(Gdiplus::StringAlignmentFar);
    upper.SetLineAlignment(Gdiplus::StringAlignmentNear);
    upper.SetFormatFlags(kSingleLineFlags);
    Gdiplus::StringFormat lower;
    lower.SetAlignment(Gdiplus::StringAlignmentFar);
    lower.SetLineAlignment(Gdiplus::StringAlignmentFar);
    lower.SetFormatFlags(kSingleLineFlags);
    text(Price, markFont, upper, m_strUpperMark, m_clrUpperMark);
    text(Price, markFont, lower, m_strLowerMark, m_clrLowerMark);
  }
  // Drawn last, so it covers text that runs below its area. With height 24 and line height 2 it
  // fills y = 22 and 23.
  if (m_nLineHeight > 0) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(m_clrLine.GetColor())};
    graphics.FillRectangle(&brush, 0, height - m_nLineHeight, width, m_nLineHeight);
  }
}

void CDuiFlashOrderQuoteDetailItem::DrawControl(CDC& dc, CRect) {
  if (!m_bIsVisible) return;
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  // While m_bUpdate is set the earlier bitmap is copied again, so a setter alone does not change
  // the picture.
  if (!m_bUpdate) Render(dc, width, height);
  // Done even when Render is skipped, so a row that has moved is hit at its new place.
  RebuildCellRects();
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
}

// ---- mouse -------------------------------------------------------------------------

BOOL CDuiFlashOrderQuoteDetailItem::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable || !PtInControlRect(point)) return FALSE;
  // A press is just recorded here; the message waits for Release.
  m_nPressed = kPressed;
  const int cell = HitTestCell(point);
  if (cell >= 0) m_nPressedCell = cell;
  return FALSE;
}

// Shared by both buttons. After a left press on cell 2, a release on cell 2 sends the message with
// wParam 2, while a release on cell 3 sends nothing but still returns TRUE. A right release also
// uses up the press, so the left release that follows finds 0 and sends nothing.
BOOL CDuiFlashOrderQuoteDetailItem::Release(CPoint point, UINT message) {
  if (m_bIsDisable) return FALSE;
  const int before = m_nPressed;
  // Cleared before SendMessage, so a handler that looks back at the row finds the press ended. The
  // return value comes from the local copy and reads no member after the handler has run.
  m_nPressed = 0;
  const int cell = HitTestCell(point);
  if (PtInControlRect(point) && before == kPressed && cell >= 0 && cell == m_nPressedCell)
    SendMessage(message, static_cast<WPARAM>(cell), 0);
  return before != 0;
}

BOOL CDuiFlashOrderQuoteDetailItem::OnControlLButtonUp(UINT, CPoint point) { return Release(point, CTRL_MSG_BUTTON_UP); }

BOOL CDuiFlashOrderQuoteDetailItem::OnControlRButtonUp(UINT, CPoint point) { return Release(point, kRightClickMessage); }

BOOL CDuiFlashOrderQuoteDetailItem::OnControlLButtonDblClk(UINT, CPoint point) {
  if (m_bIsDisable || !PtInControlRect(point)) return FALSE;
  const int cell = HitTestCell(point);
  // Sent at once, without regard to the press state. A point inside the row that hits no cell
  // sends nothing, yet the click still counts as handled.
  if (cell >= 0) SendMessage(MSG_MOUSE_LDBLCLK, static_cast<WPARAM>(cell), 0);
  return TRUE;
}
