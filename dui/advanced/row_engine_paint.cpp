/*
 * Chooses row colours, paints the ground and strip frames, and loads the pictures that rows and
 * strips use. The colour pickers return the first set colour in their order of priority.
 * ParseRowImageRef sorts a picture text into a file or a frame number; a file can go on to
 * LoadRowImageFile, a frame number to DrawStripFrame. Loaded pictures pass from a raw pointer into
 * the caller's unique_ptr, which then owns them.
 */
#include "dui/advanced/row_engine_paint.h"

#include "dui/advanced/dlg_popup.h"
#include "dui/core/control_base_font.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_system.h"

Gdiplus::ARGB PickRowBackColor(bool hoverRow, bool currentRow, Gdiplus::ARGB hoverColor, Gdiplus::ARGB currentColor,
                               Gdiplus::ARGB ownColor) {
  // Set means non-zero, not visible: a hover colour of 0x00808080 is returned here, so neither the
  // current fill nor the row's own colour shows under the mouse.
  if (hoverRow && hoverColor != 0) return hoverColor;
  if (currentRow && currentColor != 0) return currentColor;
  return ownColor;
}

Gdiplus::ARGB PickRowTextColor(bool hoverRow, bool currentRow, Gdiplus::ARGB baseColor, Gdiplus::ARGB hoverColor,
                               Gdiplus::ARGB pushColor, Gdiplus::ARGB cellColor, Gdiplus::ARGB rowColor) {
  if (hoverRow && hoverColor != 0) return hoverColor;
  if (currentRow && pushColor != 0) return pushColor;
  if (cellColor != 0) return cellColor;
  if (rowColor != 0) return rowColor;
  return baseColor;
}

// Source and destination take the same width and height, so nothing is scaled. The blend's format
// field is 0, so only the constant alpha counts and any alpha in the target's pixels is ignored.
void BlendRowBackground(HDC memory, HDC target, const CRect& band, POINT source, int percent) {
  if (band.IsRectEmpty()) return;
  HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
  ::FillRect(memory, &band, white);
  ::DeleteObject(white);
  // Both ends of the fade are equal, so every row of AlphaBlendFadeVert
  // would take the same alpha: one blend of the whole band is the same.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(FadeAlphaAt(percent, percent, 1, 0)), 0};
  ::AlphaBlend(memory, band.left, band.top, band.Width(), band.Height(), target, source.x, source.y, band.Width(),
               band.Height(), blend);
}

void DrawStripFrame(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int frame, int frameWidth, int frameHeight,
                    int x, int y) {
  if (!image || frame < 0 || frameWidth <= 0 || frameHeight <= 0) return;
  // Computed in 64 bits so that a large frame number cannot wrap round to a valid left edge. In a
  // strip 128 wide with frames of 16, frame 7 ends at 128 and is drawn, while frame 8 would end at
  // 144 and is not.
  const long long left = static_cast<long long>(frame) * frameWidth;
  if (left + frameWidth > static_cast<long long>(image->GetWidth())) return;
  graphics.DrawImage(image, Gdiplus::Rect(x, y, frameWidth, frameHeight), static_cast<INT>(left), 0, frameWidth,
                     frameHeight, Gdiplus::UnitPixel);
}

Gdiplus::StringAlignment RowStringAlignment(UINT flags) {
  // One function serves both axes because the flags have distinct values. They are compared whole,
  // so a word that combines two flags falls through to near.
  if (flags == kDuiAlignCenter || flags == kDuiVAlignMiddle) return Gdiplus::StringAlignmentCenter;
  if (flags == kDuiAlignRight || flags == kDuiVAlignBottom) return Gdiplus::StringAlignmentFar;
  return Gdiplus::StringAlignmentNear;
}

void SetRowTextFormat(Gdiplus::StringFormat& format, UINT align, UINT valign, bool wrap,
                      Gdiplus::StringTrimming trimming) {
  format.SetAlignment(RowStringAlignment(align));
  format.SetLineAlignment(RowStringAlignment(valign));
  format.SetTrimming(trimming);
  // SetFormatFlags replaces the whole flag set; with `wrap` the flags already in `format` stay as
  // they are.
  if (!wrap) format.SetFormatFlags(kRowNoWrapFlags);
}

HRESULT LoadRowStripImage(const CString& value, BOOL ecm, std::unique_ptr<Gdiplus::Image>& image) {
  if (value.IsEmpty()) return E_FAIL;
  if (value.Find(u"skin:") == 0 && DuiSystem::Instance()->GetSkin(value).IsEmpty()) return E_FAIL;
  image.reset();
  Gdiplus::Image* loaded = nullptr;
  if (!DuiLoadPopupImage(value, ecm, loaded)) return E_FAIL;
  image.reset(loaded);
  return S_OK;
}

RowImageRef ParseRowImageRef(const CString& value) {
  RowImageRef ref;
  CString text = value;
  if (text.Find(u"skin:") == 0) text = DuiSystem::Instance()->GetSkin(text);
  if (text.IsEmpty()) return ref;
  // A text without "." goes through _wtoi, so "12" gives frame 12, and a text that does not start
  // with a number gives frame 0, not -1.
  if (text.Find(u'.') >= 0) ref.file = text;
  else ref.index = _wtoi(text);
  return ref;
}

bool LoadRowImageFile(const CString& file, std::unique_ptr<Gdiplus::Image>& image, int& width, int& height) {
  image.reset();
  width = 0;
  height = 0;
  if (file.IsEmpty()) return false;
  Gdiplus::Image* loaded = nullptr;
  if (!DuiSystem::Instance()->LoadImageFile(file, loaded) || !loaded) return false;
  image.reset(loaded);
  width = static_cast<int>(loaded->GetWidth());
  height = static_cast<int>(loaded->GetHeight());
  return true;
}
