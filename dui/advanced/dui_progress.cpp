/*
 * Draws a progress bar in a back buffer and, while it runs, advances the value from timer ticks.
 * OnAttributeRun starts and stops the cycle; OnControlTimer counts ticks, steps the value and asks
 * for a repaint. DrawControl then rebuilds the buffer from the bottom up: background, empty bar,
 * fill, text. FillWidth and GetShownText both work from the same value and range, so the bar and
 * its text agree.
 */
#include "dui/advanced/dui_progress.h"

#include <cstdint>

#include "dui/advanced/bar_control_parts.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"

CDuiProgress::CDuiProgress(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  // The control image holds two pictures side by side: the left one is the empty bar, the right
  // one, from x = m_nPicWidth, the fill.
  SetImageCount(2);
  m_uAlignment = kDuiAlignCenter;
  m_uVAlignment = kDuiVAlignMiddle;
}

CDuiProgress::~CDuiProgress() = default;

BOOL CDuiProgress::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"progress" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiProgress::GetClassName() { return u"progress"; }
LPCWSTR CDuiProgress::GetBaseClassName() { return CControlBaseFont::GetClassName(); }

HRESULT CDuiProgress::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiProgress;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"value", DuiIntField<&Self::m_nProgress>, DuiResult::Zero},
      {u"max-value", DuiIntField<&Self::m_nMaxProgress>, DuiResult::Zero},
      {u"timer-count", DuiIntField<&Self::m_nTimerCount>, DuiResult::Zero},
      {u"head-len", DuiIntField<&Self::m_nHeadLength>, DuiResult::Zero},
      {u"run", [](Self& self, const CString& text, BOOL) { return self.OnAttributeRun(text); }, DuiResult::Loading},
      {u"img-back",
       [](Self& self, const CString& text, BOOL) { return LoadBarImage(text, self.m_bImageUseECM, self.m_pImageBack, self.m_sizeBack); },
       DuiResult::Loading},
      {u"img-fore",
       [](Self& self, const CString& text, BOOL) { return LoadBarImage(text, self.m_bImageUseECM, self.m_pImageFore, self.m_sizeFore); },
       DuiResult::Loading},
      {u"crtext", [](Self& self, const CString& text, BOOL) { self.m_clrText = ParseColor(text); }, DuiResult::Zero},
      {u"show-text", DuiBoolField<&Self::m_bShowText>, DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

HRESULT CDuiProgress::OnAttributeRun(const CString& text) {
  if (text.IsEmpty()) return E_FAIL;
  // A disabled bar ignores the attribute yet reports success.
  if (m_bIsDisable) return S_OK;
  // Any other text stops the bar. Stopping keeps the value and the tick count, so a later start
  // goes on from there.
  const BOOL run = text == u"true" || text == u"1";
  if (run == m_bRun) return S_OK;
  m_bRun = run;
  if (m_bIsVisible) UpdateControl(TRUE);
  return S_OK;
}

CString CDuiProgress::GetShownText() const {
  CString text;
  text.Format(u"%s%d%s", m_strTitle.GetString(), m_nProgress, m_nMaxProgress == 100 ? u"%" : u"");
  return text;
}

int CDuiProgress::FillWidth() const {
  if (m_nMaxProgress <= 0) return 0;
  // Multiplied in 64 bits before dividing, so that a large value does not overflow and no
  // precision is lost early: width 200 at 30 of 100 gives 60.
  return static_cast<int>(static_cast<std::int64_t>(m_rc.Width()) * m_nProgress / m_nMaxProgress);
}

BOOL CDuiProgress::OnControlTimer() {
  if (!m_bRun || !m_bIsVisible) return FALSE;
  // With a count of 3, two ticks return FALSE and the third steps; a count of 1 or less steps on
  // every tick.
  if (++m_nCount < m_nTimerCount) return FALSE;
  ++m_nProgress;
  if (m_nProgress >= m_nMaxProgress) m_nProgress = 0;
  m_nCount = 0;
  UpdateControl(TRUE);
  return TRUE;
}

void CDuiProgress::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate) {
    UpdateMemDC(dc, width, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    ::BitBlt(m_memDC, 0, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
    Gdiplus::Graphics graphics(m_memDC.m_hDC);
    const CRect whole(0, 0, width, height);
    const CRect fill(0, 0, FillWidth(), height);
    // The fore picture decides which set is used: with only a back picture loaded, the bar still
    // comes from the control image.
    if (m_pImageFore) {
      if (m_pImageBack)
        DrawImageFrameEx(graphics, m_pImageBack.get(), whole, 0, 0, m_sizeBack.cx, m_sizeBack.cy, m_nHeadLength, 0,
                         m_nHeadLength, 0);
      // A small value can round down to no width, as 1 of 1000 does on a 200 pixel bar, and is
      // then not drawn.
      if (m_nProgress != 0 && fill.Width() > 0)
        DrawImageFrameEx(graphics, m_pImageFore.get(), fill, 0, 0, m_sizeFore.cx, m_sizeFore.cy, m_nHeadLength, 0,
                         m_nHeadLength, 0);
    } else if (m_pImage) {
      DrawImageFrame(graphics, m_pImage.get(), whole, 0, 0, m_nPicWidth, m_nPicHeight, 2);
      if (m_nProgress != 0 && fill.Width() > 0)
        DrawImageFrame(graphics, m_pImage.get(), fill, m_nPicWidth, 0, m_nPicWidth, m_nPicHeight, 2);
    }
    if (m_bShowText) {
      // Drawn last, so that the text lies over the fill; its box is the whole control, not the
      // filled part.
      const CString text = GetShownText();
      Gdiplus::FontFamily family(m_strFont.GetString());
      Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
      Gdiplus::SolidBrush brush(Gdiplus::Color(m_clrText.GetColor()));
      graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
      Gdiplus::StringFormat format;
      MakeBarTextFormat(format, m_uAlignment, m_uVAlignment);
      graphics.DrawString(text.GetString(), text.GetLength(), &font,
                          Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height)),
                          &format, &brush);
    }
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
}
