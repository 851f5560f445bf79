// Pieces the bar-shaped advanced controls (progress bar, slider) share: the
// pictures their "img-*" attributes load and the format of their centred text.
#pragma once

#include <memory>

#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"

// Replaces `image` with the picture the text names and `size` with its pixel
// size; the old picture goes whether or not the new one loads.
HRESULT LoadBarImage(const CString& text, BOOL ecm, std::unique_ptr<Gdiplus::Image>& image, CSize& size);

// Sets the format of the bar's text from the control's "align" and "valign":
// no clip, trailing spaces measured.
void MakeBarTextFormat(Gdiplus::StringFormat& format, UINT alignment, UINT vAlignment);
