/*
 * Paints an image as a stretchable frame filling the control's rectangle. SetAttribute only stores
 * the mode flag and the border sizes; DrawControl reads them at paint time and passes them, with
 * the whole image as source, to the helpers in draw_helpers. The attributes can therefore arrive
 * in any order.
 */
#include "dui/core/dlg_frame_picture.h"

#include "dui/core/draw_helpers.h"
#include "platform/gdiplus/gdiplus.h"

CDlgFramePicture::CDlgFramePicture(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {}

BOOL CDlgFramePicture::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"img" || CControlBaseFont::MatchClassName(name);
}

LPCWSTR CDlgFramePicture::GetClassName() { return u"img"; }

HRESULT CDlgFramePicture::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDlgFramePicture;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"mode",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // Any text but these two returns E_FAIL and leaves m_bMid at its earlier value.
         if (text == u"frame") self.m_bMid = false;
         else if (text == u"mid") self.m_bMid = true;
         else return E_FAIL;
         return S_OK;
       },
       DuiResult::Zero},
      {u"framesize", DuiIntField<&Self::m_nFrameSize>, DuiResult::One},
      {u"width-lt", DuiIntField<&Self::m_nLeft>, DuiResult::One},
      {u"height-lt", DuiIntField<&Self::m_nTop>, DuiResult::One},
      {u"width-rb", DuiIntField<&Self::m_nRight>, DuiResult::One},
      {u"height-rb", DuiIntField<&Self::m_nBottom>, DuiResult::One},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

// The update rectangle is ignored, so each call paints the whole of m_rc. Nothing is painted while
// there is no image.
void CDlgFramePicture::DrawControl(CDC& dc, CRect) {
  Gdiplus::Image* image = GetImage();
  if (!image || m_rc.IsRectEmpty()) return;
  const int width = static_cast<int>(image->GetWidth());
  const int height = static_cast<int>(image->GetHeight());
  if (width <= 0 || height <= 0) return;
  Gdiplus::Graphics graphics(dc.m_hDC);
  // Border sizes count pixels of the image as well as of the target, so corners keep their size
  // however large m_rc is.
  if (m_bMid) DrawImageFrameEx(graphics, image, m_rc, 0, 0, width, height, m_nLeft, m_nTop, m_nRight, m_nBottom);
  else DrawImageFrame(graphics, image, m_rc, 0, 0, width, height, m_nFrameSize);
}
