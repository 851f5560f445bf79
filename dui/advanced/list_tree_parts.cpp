/*
 * Loads the pictures and the title font that attributes and rows name, and reports back the sizes
 * that drawing needs.
 */
#include "dui/advanced/list_tree_parts.h"

#include "dui/advanced/row_engine.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/dui_system.h"

HRESULT LoadFramedStrip(const CString& text, BOOL ecm, BOOL loading, int frames,
                        std::unique_ptr<Gdiplus::Image>& image, CSize& frameSize) {
  if (LoadRowStripImage(text, ecm, image) == E_FAIL || !image) {
    // A refused value keeps the picture it had.
    if (!image) frameSize = CSize(0, 0);
    return E_FAIL;
  }
  // A strip 96 pixels wide with 6 frames gives frames of 16; a frame count of 0 or less is taken
  // as 1.
  frameSize = CSize(static_cast<int>(image->GetWidth()) / (frames > 0 ? frames : 1),
                    static_cast<int>(image->GetHeight()));
  return loading ? 1 : 0;
}

CSize LoadRowPicture(const CString& file, int index, CSize stripFrame, std::unique_ptr<Gdiplus::Image>& image) {
  if (!file.IsEmpty()) {
    CSize size;
    LoadRowImageFile(file, image, size.cx, size.cy);
    return size;
  }
  // The old picture has to go, because drawing prefers a row's own picture over its strip index.
  image.reset();
  return index != -1 ? stripFrame : CSize(0, 0);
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
