// Image texts as the basic controls read them ("img-btn", "img-scroll",
// the arrow images): an empty text is refused; "skin:NAME" is looked up in
// the skin table (an empty result is refused); a text without "." is a
// resource id, tried as "PNG" and then "BMP"; anything else is a skin file,
// found by the framework's skin-file search below the program folder.
#pragma once

#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/cstring.h"

class CControlBaseFont;

// The text after the "skin:" look-up; false when there is nothing to load.
bool ResolveImageText(const CString& text, CString& resolved);

// A new image for the text (the caller owns it), or null.
Gdiplus::Image* LoadImageText(const CString& text, BOOL ecm);

// Gives the picture to `target` through its resource or file setter; true
// when it took it.
bool SetImageTextOn(CControlBaseFont& target, const CString& text);
