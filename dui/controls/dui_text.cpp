/*
 * Draws a text label that can scroll, show an icon, highlight a marked part of its title or colour
 * runs of it, and react to the mouse. Painting first measures the title, which sets the range and
 * visibility of the child scroll bar, then renders into a memory picture and copies the visible
 * rows to the screen. The picture is kept until its height, scroll offset, hover look or update
 * flag calls for a new one. Input handlers change the mouse state or the bar's position and ask
 * for a repaint. The title is held twice, raw for comparison and plain for measuring and drawing.
 */
#include "dui/controls/dui_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dui/controls/image_text.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_weak_ref.h"
#include "platform/base/wstring.h"

namespace {

// String format flags: no clip and trailing spaces measured; no wrap adds
// 0x1000.
constexpr INT kTextFlags = 0x4800;
constexpr INT kNoWrapFlag = 0x1000;
// The label reserves this much for its scroll bar when it measures,
// whatever the bar's width.
constexpr int kMeasureScrollReserve = 8;
// "auto-changeline": the layout is this tall.
constexpr int kTallLayout = 10000;

bool HasFraction(Gdiplus::REAL value) { return value != std::floor(value); }

}  // namespace

CDuiText::CDuiText(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  // GetScrollBar and HandleControlMessage find the bar by the id 1 given here, so the three must
  // change together. SetControlRect gives the bar its real place once a scroll picture is set.
  AddControl(new CDuiScrollVertical(hWnd, this, 1, CRect(-8, 0, 0, 0), TRUE));
  SetImageCount(1);
}

CDuiText::~CDuiText() = default;

BOOL CDuiText::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"text" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiText::GetClassName() { return u"text"; }
LPCWSTR CDuiText::GetBaseClassName() { return CControlBaseFont::GetClassName(); }

// Gives null when no child has the id or that child is of another type, so callers test the
// result.
CDuiScrollVertical* CDuiText::GetScrollBar() {
  for (CControlBase* child : m_vecControl)
    if (child->GetID() == 1) return dynamic_cast<CDuiScrollVertical*>(child);
  return nullptr;
}

// The handler's result is dropped: the sender gets 0 whatever happened.
LRESULT CDuiText::OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HandleControlMessage(id, msg, wParam, lParam);
  return 0;
}

HRESULT CDuiText::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiText;
  // "crhover", "crshadow" and "crback" need a value and then count as set.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"img-scroll", [](Self& self, const CString& text, BOOL loading) { return self.OnAttributeImageScroll(text, loading); },
       DuiResult::Setter},
      {u"scroll-width", DuiIntField<&Self::m_nScrollWidth>, DuiResult::One},
      {u"single-line", DuiIntField<&Self::m_nSingleLine>, DuiResult::One},
      {u"auto-changeline", DuiIntField<&Self::m_nAutoChangeLine>, DuiResult::One},
      {u"crtext", [](Self& self, const CString& text, BOOL) { self.m_clrText = ParseColor(text); }, DuiResult::One},
      {u"crhover", DuiSetColorField<&Self::m_clrHover, &Self::m_bHoverColor>, DuiResult::Loading},
      {u"crshadow", DuiSetColorField<&Self::m_clrShadow, &Self::m_bShadowColor>, DuiResult::Loading},
      {u"crback", DuiSetColorField<&Self::m_clrBack, &Self::m_bBackColor>, DuiResult::Loading},
      {u"crmark", [](Self& self, const CString& text, BOOL) { self.m_clrMark = ParseColor(text); }, DuiResult::One},
      {u"mask",
       [](Self& self, const CString& text, BOOL) {
         self.m_strMask = text;
         self.ParseDuiString(self.m_strMask);
       },
       DuiResult::One},
      {u"bk-transparent", DuiIntField<&Self::m_nBkTransparent>, DuiResult::One},
      {u"normal_scroll_skin",
       [](Self& self, const CString& text, BOOL loading) -> HRESULT {
         // Text that is not a number also reads as 0 and leaves the skin alone.
         if (_wtoi(text) == 0) return S_OK;
         self.OnAttributeImageScroll(u"skin:IDB_SCROLL_V_NORMAL", loading);
         if (CDuiScrollVertical* bar = self.GetScrollBar()) {
           bar->OnAttributeUpImage(u"skin:IDB_SCROLL_ARROW_UP", loading);
           bar->OnAttributeDownImage(u"skin:IDB_SCROLL_ARROW_DOWN", loading);
         }
         // Replaces a "scroll-width" set earlier; one that is set later wins.
         self.m_nScrollWidth = 10;
         return S_OK;
       },
       DuiResult::Loading},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

// The flag is raised only after the picture was accepted. It then makes SetControlRect place the
// bar, reserves room for it in measuring and drawing, and lets DrawControl scroll the text.
HRESULT CDuiText::OnAttributeImageScroll(const CString& value, BOOL loading) {
  CDuiScrollVertical* bar = GetScrollBar();
  if (!bar || !SetImageTextOn(*bar, value)) return E_FAIL;
  m_bScrollImage = TRUE;
  return loading ? 1 : 0;
}

void CDuiText::SetTitle(const CString& title) {
  // Compares the raw text, because the plain title has lost its colour marks: the same words in
  // new colours must still repaint.
  if (title == m_strRawTitle) return;
  SetControlTitle(title);
  UpdateControl(TRUE);
}

// Stores the title without a repaint, which SetTitle adds. When the text contains colour runs, the
// plain title is their texts joined, so the mask search and the measuring do not see the marks.
void CDuiText::SetControlTitle(const CString& title) {
  m_vecColorRuns = SplitColorRuns(title);
  if (m_vecColorRuns.empty()) {
    m_strTitle = title;
  } else {
    m_strTitle.Empty();
    for (const TextColorRun& run : m_vecColorRuns) m_strTitle += run.text;
  }
  m_strRawTitle = title;
}

void CDuiText::SetControlRect(const CRect& rect) {
  m_rc = rect;
  if (!m_bScrollImage) return;
  // With a right edge of 200 and a scroll width of 10, the bar takes 190 to 200 over the full
  // height.
  if (CDuiScrollVertical* bar = GetScrollBar())
    bar->SetRect(CRect(rect.right - m_nScrollWidth, rect.top, rect.right, rect.bottom));
}

BOOL CDuiText::OnControlMouseMove(UINT, CPoint point) {
  // A pressed label ignores moves, so the pressed state lasts until the button is released, even
  // when the mouse leaves the label.
  if (m_bIsDisable || m_nMouseState == Pressed) return FALSE;
  const int old = m_nMouseState;
  m_nMouseState = m_rc.PtInRect(point) ? Hover : Normal;
  if (old == m_nMouseState) return FALSE;
  UpdateControl();
  return TRUE;
}

BOOL CDuiText::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable || !m_rc.PtInRect(point) || m_nMouseState == Pressed) return FALSE;
  m_nMouseState = Pressed;
  UpdateControl();
  return TRUE;
}

BOOL CDuiText::OnControlLButtonUp(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const int old = m_nMouseState;
  // Releasing outside the label ends in the normal state, inside it in the hover state. A release
  // that changes nothing is reported as not handled.
  m_nMouseState = m_rc.PtInRect(point) ? Hover : Normal;
  if (old == m_nMouseState) return FALSE;
  UpdateControl();
  return TRUE;
}

BOOL CDuiText::OnControlScroll(BOOL, UINT flags, CPoint, int) {
  CDuiScrollVertical* bar = GetScrollBar();
  if (!bar || !bar->GetVisible()) return FALSE;
  // A limit message may lead a handler to delete the label.
  const DuiWeakRef<CDuiText> alive(this);
  // A flags value of 1 scrolls one row down, any other value one row up. The message counts as
  // handled even at either end, where nothing moves.
  if (bar->ScrollRow(flags == 1 ? 1 : -1) && alive) UpdateControl(TRUE);
  return TRUE;
}

// Scrolls by keyboard while the label has the focus and its bar is visible. Other keys, and those
// pressed with a modifier, go to the base class.
BOOL CDuiText::OnControlKeyDown(UINT key, UINT repeat, UINT modifier) {
  CDuiScrollVertical* bar = GetScrollBar();
  if (modifier != 0 || !bar || !bar->GetVisible() || !IsFocusControl())
    return CControlBaseFont::OnControlKeyDown(key, repeat, modifier);
  // The lower bound of 1 protects the divisions below. A page range of 200 with rows of 20 gives
  // 10 rows to a page.
  const int row = std::max(bar->GetScrollRowRange(), 1);
  const int page = std::max(bar->GetScrollPageRange() / row, 1);
  // Enough rows to reach either end from here.
  const int toEnd = (std::max(bar->GetScrollMaxRange() - bar->GetScrollCurrentPos(), 0) + row - 1) / row;
  // Both distances round up, so a partial last row is still reached. With a maximum of 500, a
  // position of 130 and rows of 20, the end is 19 rows away and the start 7.
  const int toStart = (std::max(bar->GetScrollCurrentPos(), 0) + row - 1) / row;
  int rows = 0;
  switch (key) {
    case VK_DOWN: rows = 1; break;
    case VK_UP: rows = -1; break;
    case VK_NEXT:
    case VK_SPACE: rows = page; break;
    case VK_PRIOR: rows = -page; break;
    case VK_END: rows = toEnd; break;
    case VK_HOME: rows = -toStart; break;
    default: return CControlBaseFont::OnControlKeyDown(key, repeat, modifier);
  }
  // A limit message may lead a handler to delete the label.
  const DuiWeakRef<CDuiText> alive(this);
  if (rows != 0 && bar->ScrollRow(rows) && alive) UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiText::SetControlFocus(BOOL focus) {
  CControlBaseFont::SetControlFocus(focus);
  // A panel that loses the focus tells every child: only a change of the
  // mark repaints.
  return ShowsFocus() != m_bFocusMarkDrawn && UpdateControl();
}

// The mark appears only where the focus is of use: the label is a tab stop, or its visible bar can
// be moved with the keys.
bool CDuiText::ShowsFocus() {
  if (m_bIsDisable || !IsFocusControl()) return false;
  CDuiScrollVertical* bar = GetScrollBar();
  return m_bTabStop || (bar && bar->GetVisible());
}

LRESULT CDuiText::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The text's offset follows the bar's position, so a move of the bar needs a new paint of the
  // label. The base class still gets the message.
  if (id == 1 && msg == CTRL_MSG_SCROLL_POS) UpdateControl(TRUE);
  return CControlBaseFont::HandleControlMessage(id, msg, wParam, lParam);
}

// Keeps the last layout, since each paint asks for it. The key must hold everything LayOutTitle
// reads: a new input left out of it would return an outdated size. The scroll picture takes part
// through the width.
Gdiplus::SizeF CDuiText::MeasureTitle() {
  const int width = m_rc.Width() - (m_bScrollImage ? kMeasureScrollReserve : 0);
  TitleMeasure& kept = m_titleMeasure;
  if (kept.known && kept.width == width && kept.size == m_nFontWidth && kept.style == m_fontStyle &&
      kept.align == m_uAlignment && kept.valign == m_uVAlignment && kept.title == m_strTitle && kept.face == m_strFont)
    return kept.result;
  kept.result = LayOutTitle(width);
  kept.title = m_strTitle;
  kept.face = m_strFont;
  kept.size = m_nFontWidth;
  kept.style = m_fontStyle;
  kept.align = m_uAlignment;
  kept.valign = m_uVAlignment;
  kept.width = width;
  kept.known = true;
  return kept.result;
}

// Lays the text out as outlines, which needs no device context, and takes the bounds of the
// glyphs. The very tall rectangle keeps wrapped lines from being cut off.
Gdiplus::SizeF CDuiText::LayOutTitle(int width) {
  Gdiplus::FontFamily family(m_strFont.GetString());
  Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
  Gdiplus::StringFormat format;
  format.SetAlignment(StringAlignmentOf(m_uAlignment, kDuiAlignCenter, kDuiAlignRight));
  format.SetLineAlignment(StringAlignmentOf(m_uVAlignment, kDuiVAlignMiddle, kDuiVAlignBottom));
  format.SetFormatFlags(kTextFlags);
  Gdiplus::GraphicsPath path;
  path.AddString(m_strTitle.GetString(), m_strTitle.GetLength(), &family, m_fontStyle,
                 static_cast<Gdiplus::REAL>(m_nFontWidth),
                 Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(std::max(width, 0)), static_cast<Gdiplus::REAL>(kTallLayout)),
                 &format);
  Gdiplus::RectF bounds;
  path.GetBounds(&bounds);
  // The rounding of the framework's real-bounds measurement.
  const Gdiplus::REAL line = font.GetHeight(96.0f);
  const Gdiplus::REAL p = HasFraction(line) ? std::trunc(line + 2) : line + 1;
  const Gdiplus::REAL q = HasFraction(bounds.Height) ? std::trunc(bounds.Height + 2) : std::trunc(bounds.Height + 1);
  // The result is never less than about one line. A line height of 18.4 gives p = 20 and bounds of
  // 32.5 give q = 34, so the height is 39; with bounds of 12.2, q is 14 and the height is 21.
  return Gdiplus::SizeF(std::ceil(bounds.Width), p < q ? q + 5 : p + 1);
}

// Matches the bar to the text and returns the height to draw, at least the control's own. Text 260
// high in a label of 200 shows the bar, sets its range to 260 and returns 260.
int CDuiText::UpdateScrollRange() {
  const int height = static_cast<int>(std::ceil(MeasureTitle().Height));
  if (CDuiScrollVertical* bar = GetScrollBar()) {
    // The label measures while it draws: a repaint asked for a bar that
    // stays as it is would start the next paint from this one.
    const BOOL shown = height > m_rc.Height();
    if (bar->GetVisible() != shown) bar->SetVisible(shown);
    bar->SetScrollMaxRange(height);
  }
  return std::max(height, m_rc.Height());
}

// The width comes from the layout wrapped at the control's present width, so it depends on the
// rectangle and is not the length of the title on a single line.
int CDuiText::CalcTextWidth() { return static_cast<int>(std::ceil(MeasureTitle().Width)); }

void CDuiText::DrawControl(CDC& dc, CRect) {
  if (!m_bIsVisible) return;
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  const int measured = UpdateScrollRange();
  int drawHeight = height;
  int offset = 0;
  CDuiScrollVertical* bar = GetScrollBar();
  if (m_bScrollImage && measured > height && bar) {
    drawHeight = measured;
    // Maps the bar's position to the hidden part of the text: 500 rows of text in a label of 200
    // at position 250 of 500 give 300 * 250 / 500 = 150. The 64-bit product cannot overflow for
    // long texts.
    const int max = bar->GetScrollMaxRange();
    if (max > 0)
      offset = static_cast<int>(static_cast<std::int64_t>(measured - height) * bar->GetScrollCurrentPos() / max);
  }
  // A hover colour shows only in a picture drawn in the hover state.
  const bool lookChanged = m_bHoverColor && m_nMouseState != m_nDrawnMouseState;
  // A new offset needs a new picture, not just another copy, because RenderText places the
  // background at the scrolled rows so that it stays still behind the moving text.
  if (!m_bUpdate || drawHeight != m_nDrawHeight || offset != m_nDrawOffset || lookChanged) {
    UpdateMemDC(dc, width, drawHeight);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    // These values describe the picture that exists, so they are stored only after the memory
    // picture was created.
    m_nDrawHeight = drawHeight;
    m_nDrawOffset = offset;
    m_nDrawnMouseState = m_nMouseState;
    RenderText(dc, width, height, drawHeight, offset);
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, offset, SRCCOPY);
  m_bFocusMarkDrawn = ShowsFocus();
  // The mark goes to the screen and not into the kept picture, so losing the focus needs no new
  // rendering. SetControlFocus compares against the flag stored here.
  if (m_bFocusMarkDrawn) {
    // Around the text, left of a shown scroll bar.
    const int textWidth = width - (bar && bar->GetVisible() ? m_nScrollWidth : 0);
    Gdiplus::Graphics graphics(dc.m_hDC);
    DrawFocusMark(graphics, m_rc.left, m_rc.top, textWidth - 2, height - 1, m_clrText.GetColor());
  }
}

// Fills the memory picture from back to front: background, icon, shadow, then text. A title that
// contains the mask is drawn by its own branch, which ignores the hover colour and the colour
// runs.
void CDuiText::RenderText(CDC& dc, int width, int height, int drawHeight, int offset) {
  if (m_bBackColor) {
    m_memDC.FillSolidRect(0, 0, width, drawHeight, MakeColorRefFromEntry(m_clrBack).GetColor());
  } else {
    ::BitBlt(m_memDC, 0, 0, width, drawHeight, dc, m_rc.left, m_rc.top, SRCCOPY);
    // Without transparency the blend copies the rows under the control
    // unchanged (a constant alpha of 255): into the rows the copy above
    // filled from the same place, unless the text is scrolled.
    if (m_nBkTransparent > 0 || offset != 0)
      AlphaBlendFadeVert(m_memDC, dc, CRect(0, offset, width, offset + height), POINT{m_rc.left, m_rc.top},
                         m_nBkTransparent, m_nBkTransparent);
  }

  Gdiplus::Graphics graphics(m_memDC.m_hDC);
  Gdiplus::FontFamily family(m_strFont.GetString());
  Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  Gdiplus::StringFormat format;
  format.SetAlignment(StringAlignmentOf(m_uAlignment, kDuiAlignCenter, kDuiAlignRight));
  format.SetLineAlignment(StringAlignmentOf(m_uVAlignment, kDuiVAlignMiddle, kDuiVAlignBottom));
  format.SetFormatFlags(m_nSingleLine == 1 ? (kTextFlags | kNoWrapFlag) : kTextFlags);
  if (m_nEllipsis == 1) format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
  Gdiplus::SolidBrush textBrush(Gdiplus::Color(m_clrText.GetColor()));

  int x0 = 0;
  if (m_pImage) {
    graphics.DrawImage(m_pImage.get(), 0, (drawHeight - m_sizeImage.cy) / 2, m_sizeImage.cx, m_sizeImage.cy);
    // The text starts 5 pixels right of the icon, which is centred over the drawn height and not
    // just the visible part.
    x0 = m_sizeImage.cx + 5;
  }
  // A layout rectangle of zero size sets no limits in GDI+, so these pieces neither wrap nor get
  // cut at an edge.
  auto drawAt = [&](const CString& text, int x, int y, const Gdiplus::Brush& brush) {
    graphics.DrawString(text.GetString(), text.GetLength(), &font,
                        Gdiplus::RectF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y), 0, 0), &format,
                        &brush);
  };

  // Only the first occurrence is marked, and an empty mask marks nothing. For the title "ab12cd"
  // and the mask "12" the pieces are "ab", "12" and "cd".
  const int maskAt = m_strMask.IsEmpty() ? -1 : m_strTitle.Find(m_strMask);
  if (maskAt >= 0) {
    const CString left = m_strTitle.Left(maskAt);
    const CString right = m_strTitle.Mid(maskAt + m_strMask.GetLength());
    const int lw = MeasureTextBounds(font, &format, left).cx;
    const int mw = MeasureTextBounds(font, &format, m_strMask).cx;
    if (m_bShadowColor) {
      Gdiplus::SolidBrush shadow(Gdiplus::Color(m_clrShadow.GetColor()));
      drawAt(left, x0 + 1, 1, shadow);
      drawAt(m_strMask, x0 + lw + 3, 1, shadow);
      drawAt(right, x0 + lw + mw + 5, 1, shadow);
    }
    Gdiplus::SolidBrush mark(Gdiplus::Color(m_clrMark.GetColor()));
    drawAt(left, x0, 0, textBrush);
    // The pieces are set 2 pixels apart: with lw = 20 and mw = 16 the mask starts at x0 + 22 and
    // the rest at x0 + 40. The shadows above lie one pixel further right and down.
    drawAt(m_strMask, x0 + lw + 2, 0, mark);
    drawAt(right, x0 + lw + mw + 4, 0, textBrush);
    return;
  }

  // A label 200 wide with a 16 pixel icon and a 10 pixel bar leaves 200 - 21 - 10 = 169 for the
  // text.
  const int available = width - x0 - (m_bScrollImage ? m_nScrollWidth : 0);
  if (m_bShadowColor) {
    Gdiplus::SolidBrush shadow(Gdiplus::Color(m_clrShadow.GetColor()));
    graphics.DrawString(m_strTitle.GetString(), m_strTitle.GetLength(), &font,
                        Gdiplus::RectF(static_cast<Gdiplus::REAL>(x0 + 1), 1, static_cast<Gdiplus::REAL>(available),
                                       static_cast<Gdiplus::REAL>(drawHeight)),
                        &format, &shadow);
  }
  const Gdiplus::RectF layout(static_cast<Gdiplus::REAL>(x0), 0, static_cast<Gdiplus::REAL>(available),
                              static_cast<Gdiplus::REAL>(m_nAutoChangeLine == 1 ? kTallLayout : drawHeight));
  // The hover colour replaces the colour runs as well: the whole title is drawn in one colour
  // while the mouse is over it.
  if (m_nMouseState == Hover && m_bHoverColor) {
    Gdiplus::SolidBrush hover(Gdiplus::Color(m_clrHover.GetColor()));
    graphics.DrawString(m_strTitle.GetString(), m_strTitle.GetLength(), &font, layout, &format, &hover);
  } else if (m_vecColorRuns.empty()) {
    graphics.DrawString(m_strTitle.GetString(), m_strTitle.GetLength(), &font, layout, &format, &textBrush);
  } else {
    DrawColorRuns(graphics, font, format, width, drawHeight);
  }
}

// Character by character, each run in its colour, wrapping back to the
// title's first x when a character would pass the right edge.
void CDuiText::DrawColorRuns(Gdiplus::Graphics& graphics, const Gdiplus::Font& font,
                             const Gdiplus::StringFormat& format, int width, int drawHeight) {
  // Measuring the whole title first gives the start point for its alignment; the pen then moves on
  // by itself.
  Gdiplus::RectF box;
  graphics.MeasureString(m_strTitle.GetString(), m_strTitle.GetLength(), &font,
                         Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(drawHeight)),
                         &format, &box);
  Gdiplus::PointF pen(box.X, box.Y);
  for (const TextColorRun& run : m_vecColorRuns) {
    Gdiplus::SolidBrush brush(Gdiplus::Color(ParseColor(run.color).GetColor()));
    for (int i = 0; i < run.text.GetLength(); ++i) {
      const WCHAR* character = run.text.GetString() + i;
      Gdiplus::RectF size;
      graphics.MeasureString(character, 1, &font, pen, &format, &size);
      // The check comes before drawing, so the character that would cross the edge is the first
      // one on the next line.
      if (pen.X + size.Width > width) {
        pen.X = box.X;
        pen.Y += size.Height;
      }
      graphics.DrawString(character, 1, &font, pen, &brush);
      // GDI+ adds padding when it measures a single character, so the pen moves 5 pixels less than
      // the measured width: 14 measured moves it by 9.
      pen.X += size.Width - 5;
    }
  }
}
