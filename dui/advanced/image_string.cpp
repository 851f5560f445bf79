/*
 * Turns the title into a row of pictures cut from one horizontal strip. SetMask derives the
 * picture size from the image and the mask, and DrawControl finds each title character in the mask
 * to choose its picture. The row is composed in a memory bitmap while m_bUpdate is clear;
 * otherwise a draw only copies that bitmap out.
 */
#include "dui/advanced/image_string.h"

#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"

CDuiImageString::CDuiImageString(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  m_strTitle.Format(u"%d", 0);
}

CDuiImageString::~CDuiImageString() = default;

BOOL CDuiImageString::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"imgstr" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiImageString::GetClassName() { return u"imgstr"; }
LPCWSTR CDuiImageString::GetBaseClassName() { return CControlBaseFont::GetClassName(); }

HRESULT CDuiImageString::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiImageString;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"mask", [](Self& self, const CString& text, BOOL) { return self.SetMask(text); }, DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

HRESULT CDuiImageString::SetMask(const CString& mask) {
  // The length is the divisor below, so an empty mask must stop here.
  if (mask.IsEmpty()) return E_FAIL;
  if (!m_pImage) {
    // The pictures are cut by the mask's length: without an image there is
    // nothing to cut, and a later image must not be cut by this mask.
    DuiSystem::LogEvent(4, u"Image string %s: \"mask\" before its image is ignored", m_strName.GetString());
    return E_FAIL;
  }
  m_strMask = mask;
  SetImageCount(mask.GetLength());
  // Integer division drops a remainder: a strip 105 wide and a ten-character mask give pictures 10
  // wide, and the last 5 columns stay unused.
  m_nPicWidth = m_sizeImage.cx / mask.GetLength();
  m_nPicHeight = m_sizeImage.cy;
  UpdateControl(TRUE);
  return S_OK;
}

void CDuiImageString::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate) {
    UpdateMemDC(dc, width, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    ::BitBlt(m_memDC, 0, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
    const int w = m_nPicWidth;
    const int h = m_nPicHeight;
    if (m_pImage && !m_strMask.IsEmpty() && w > 0 && h > 0) {
      const int n = m_strTitle.GetLength();
      int x = 0;
      // A title wider than the control makes x negative and is cut at both ends: six pictures of
      // 20 in a width of 100 start at -10.
      if (m_uAlignment == kDuiAlignCenter) x = (width - n * w) / 2;
      else if (m_uAlignment == kDuiAlignRight) x = width - n * w;
      int y = 0;
      if (m_uVAlignment == kDuiVAlignMiddle) y = (height - h) / 2;
      else if (m_uVAlignment == kDuiVAlignBottom) y = height - h;
      Gdiplus::Graphics graphics(m_memDC.m_hDC);
      for (int i = 0; i < n; ++i, x += w) {
        // The first match counts if the mask repeats a character. With the mask "0123" and w 10, a
        // '2' is copied from x 20.
        const int picture = m_strMask.Find(m_strTitle[i]);
        if (picture < 0) continue;
        graphics.DrawImage(m_pImage.get(), Gdiplus::Rect(x, y, w, h), picture * w, 0, w, h, Gdiplus::UnitPixel);
      }
    }
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
}
