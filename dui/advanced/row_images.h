// Pictures and fonts of the row controls (list and tree): the image text
// of a row or cell element, the row's own picture or a frame of the
// control's image strip, the strips the controls' "img-*" attributes load
// and the "font-title" attribute.
#pragma once

#include <memory>

#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"

// A row's or cell's "image" text: after a "skin:" look-up, a text with
// "." names a picture file and any other non-empty text a frame of the
// control's image strip; an empty text (or an unknown skin) names nothing.
struct RowImageText {
  int index = -1;
  CString file;
};
RowImageText ParseRowImageText(const CString& text);

// The picture of a row or cell: a non-empty `file` is loaded (a file that
// does not load leaves `image` null and the size 0); otherwise an `index`
// other than -1 takes the strip's frame size. Returns the size to keep.
CSize LoadRowImage(const CString& file, int index, CSize stripFrame, BOOL ecm,
                   std::unique_ptr<Gdiplus::Image>& image);

// An "img-*" attribute: the old picture goes first; `frames` equal frames
// side by side give `frameSize`. 1 while loading, else 0; E_FAIL when
// nothing loads.
HRESULT LoadRowStripImage(const CString& text, BOOL ecm, BOOL loading, int frames,
                          std::unique_ptr<Gdiplus::Image>& image, CSize& frameSize);

// "font-title": the named font of the resource table. 1 while loading,
// else 0; E_FAIL for an empty or unknown name (nothing changes).
HRESULT LoadTitleFont(const CString& name, BOOL loading, CString& face, int& size, int& style);
