// What the list and the tree share beyond the row engine: their framed
// "img-*" strips, a row's or cell's own picture or strip frame, and the
// "font-title" attribute.
#pragma once

#include <memory>

#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"

// An "img-*" attribute whose picture holds `frames` equal frames side by
// side, loaded by LoadRowStripImage (an empty value or an unknown skin is
// refused and keeps the old picture; otherwise the old picture goes
// first). 1 while loading, else 0; E_FAIL when nothing loads.
HRESULT LoadFramedStrip(const CString& text, BOOL ecm, BOOL loading, int frames,
                        std::unique_ptr<Gdiplus::Image>& image, CSize& frameSize);

// The picture of a row or cell: a non-empty `file` is loaded (one that does
// not load leaves `image` null and the size 0); otherwise an `index` other
// than -1 takes the size of one frame of the control's strip. The size to
// keep.
CSize LoadRowPicture(const CString& file, int index, CSize stripFrame, std::unique_ptr<Gdiplus::Image>& image);

// "font-title": the named font of the resource table. 1 while loading,
// else 0; E_FAIL for an empty or unknown name, which changes nothing.
HRESULT LoadTitleFont(const CString& name, BOOL loading, CString& face, int& size, int& style);
