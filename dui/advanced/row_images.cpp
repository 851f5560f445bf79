/*
 * Turns the picture and font attributes of row controls into loaded pictures, sizes and font
 * values. ParseRowImageText yields a file or a frame index, and LoadRowImage takes that pair and
 * returns the size the row keeps.
 */
#include "dui/advanced/row_images.h"

#include "dui/controls/image_text.h"
#include "dui/core/dui_system.h"
#include "platform/base/wstring.h"

RowImageText ParseRowImageText(const CString& text) {
  RowImageText result;
  CString resolved = text;
  if (text.Left(5) == u"skin:") resolved = DuiSystem::Instance()->GetSkin(text);
  if (resolved.IsEmpty()) return result;
  if (resolved.Find(u'.') >= 0) result.file = resolved;
  else result.index = _wtoi(resolved);
  return result;
}

CSize LoadRowImage(const CString& file, int index, CSize stripFrame, BOOL ecm,
                   std::unique_ptr<Gdiplus::Image>& image) {
  image.reset();
  if (!file.IsEmpty()) {
    Gdiplus::Image* loaded = nullptr;
    if (!DuiSystem::Instance()->LoadImageFile(file, loaded, ecm) || !loaded) return CSize(0, 0);
    image.reset(loaded);
    return CSize(static_cast<int>(loaded->GetWidth()), static_cast<int>(loaded->GetHeight()));
  }
  // For a strip frame `image` stays null: the pixels remain in the control's strip, and only the
  // size is returned.
  return index != -1 ? stripFrame : CSize(0, 0);
}

HRESULT LoadRowStripImage(const CString& text, BOOL ecm, BOOL loading, int frames,
                          std::unique_ptr<Gdiplus::Image>& image, CSize& frameSize) {
  image.reset(LoadImageText(text, ecm));
  if (!image) {
    frameSize = CSize(0, 0);
    return E_FAIL;
  }
  // The division truncates: a strip 100 wide with 6 frames gives 16, and the last 4 pixels belong
  // to no frame. A count of 0 or below is taken as one frame.
  frameSize = CSize(static_cast<int>(image->GetWidth()) / (frames > 0 ? frames : 1),
                    static_cast<int>(image->GetHeight()));
  // Both values are success codes, so callers must test with SUCCEEDED or FAILED, not against
  // S_OK.
  return loading ? 1 : 0;
}

HRESULT LoadTitleFont(const CString& name, BOOL loading, CString& face, int& size, int& style) {
  if (name.IsEmpty()) return E_FAIL;
  DuiFontInfo font;
  if (!DuiSystem::Instance()->GetFont(name, font)) return E_FAIL;
  face = font.strFont;
  size = font.nFontWidth;
  style = font.nFontStyle;
  return loading ? 1 : 0;
}
